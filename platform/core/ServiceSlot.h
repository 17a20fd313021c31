#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace core {

// Where the accessor of a shared service (`HttpClient::shared`, `UserInfo::shareInstance` and the
// rest) finds its object. A context (the platform's, core/PlatformContext; the app's,
// app/AppContext) owns a holder for each of its services and points the service's slot at it
// while it is current; the accessor makes the object there on first use, and the context ends it.
// The slot sits in the lowest library, so that a service reaches its object without including its
// context.
template <class T>
class ServiceSlot {
  public:
    // The current context's object, made by `make` (which returns a std::shared_ptr<T>) on first
    // use. The slot's lock is held meanwhile: two threads asking at once get one object. A service
    // used while no context is current is a fault of the program: it stops, naming the service.
    template <class Make>
    T& get(const char* service, Make&& make) {
        std::lock_guard guard(mutex_);
        if (!holder_) {
            std::fprintf(stderr, "%s is used while no context that owns it is current\n", service);
            std::abort();
        }
        if (!*holder_) {
            *holder_ = make();
        }
        return **holder_;
    }

    // The current context's object goes now (it is made afresh on next use). Outside the lock:
    // the object may use other services, or this one, while it goes.
    void drop() {
        std::shared_ptr<T> going;
        {
            std::lock_guard guard(mutex_);
            if (holder_) {
                going = std::move(*holder_);
            }
        }
        going.reset();
    }

    // By the context: the holder of the current context, or nullptr when it ends.
    void install(std::shared_ptr<T>* holder) {
        std::lock_guard guard(mutex_);
        holder_ = holder;
    }

  private:
    std::mutex mutex_;
    std::shared_ptr<T>* holder_ = nullptr;
};

// One slot per service type, for the whole program.
template <class T>
inline ServiceSlot<T> serviceSlot;

// By a context, for each service it holds: the holder becomes the service's place when the
// context starts, and the service goes with it at the end (none that has gone is made again). The
// holder's type need only be declared: the object goes through the deleter its own library gave it.
template <class T>
void startService(std::shared_ptr<T>& holder) {
    serviceSlot<T>.install(&holder);
}

template <class T>
void endService(std::shared_ptr<T>& holder) {
    serviceSlot<T>.install(nullptr);
    holder.reset();
}

}  // namespace core
