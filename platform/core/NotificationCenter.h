#pragma once

#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace core {

struct Notification {
    std::string name;
    std::any object;               // what the poster passes along (a payload, an image, ...)
    const void* sender = nullptr;  // who posted it, for observers of one sender
};

// Removes its observation when destroyed. Keep it as a member of the observing object.
class ObserverToken {
  public:
    ObserverToken() = default;
    explicit ObserverToken(std::shared_ptr<void> entry) : entry_(std::move(entry)) {}
    ObserverToken(ObserverToken&&) noexcept = default;
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;
    ~ObserverToken() { reset(); }
    void reset();
    explicit operator bool() const { return entry_ != nullptr; }

  private:
    std::shared_ptr<void> entry_;
};

// Named notifications, posted synchronously on the poster's thread (the main thread in the app).
class NotificationCenter {
  public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // Observes `name` (from `sender` only, when one is given) until the token goes away.
    [[nodiscard]] ObserverToken addObserver(const std::string& name, Handler handler,
                                            const void* sender = nullptr);
    // Observes `name` while `owner` lives; dropped once the owner is gone.
    void addObserver(std::weak_ptr<const void> owner, const std::string& name, Handler handler,
                     const void* sender = nullptr);
    // Drops every observation made for `owner`.
    void removeObserver(const void* owner);

    void post(const std::string& name, std::any object = {}, const void* sender = nullptr);

    // Observations alive for `name` (tests check that screens let go of theirs).
    size_t observerCount(const std::string& name);

  private:
    struct Entry;
    // Takes the entries that are no longer alive out of the list. The caller lets them go
    // outside the lock, since destroying a handler can run code that observes or posts.
    std::vector<std::shared_ptr<Entry>> dropDead();
    std::recursive_mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace core
