#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

// Where the accessor of one of the app's shared services (`UserInfo::shareInstance` and the rest)
// finds its object. The app context (app/AppContext) owns a holder for each service and points the
// service's slot at it while it is current; the accessor makes the object there on first use. The
// slot sits in the lowest folder of the app, so that every service reaches its object without
// including the context, which sits above every folder.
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
            std::fprintf(stderr, "%s is used while no app context is current\n", service);
            std::abort();
        }
        if (!*holder_) {
            *holder_ = make();
        }
        return **holder_;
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
