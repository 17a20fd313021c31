#include "platform/core/NotificationCenter.h"

#include <algorithm>

namespace core {

struct NotificationCenter::Entry {
    std::string name;
    Handler handler;
    const void* sender = nullptr;
    bool owned = false;  // tied to an owner rather than a token
    std::weak_ptr<const void> owner;
    const void* ownerAddress = nullptr;
    bool removed = false;

    bool alive() const { return !removed && (!owned || !owner.expired()); }
};

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
        reset();
        entry_ = std::move(other.entry_);
    }
    return *this;
}

// The token holds the entry's removal: a shared_ptr whose deleter marks the entry removed.
void ObserverToken::reset() {
    entry_.reset();
}

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: objects that outlive main's return (the application and its screens)
    // still remove their observations while they go.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

ObserverToken NotificationCenter::addObserver(const std::string& name, Handler handler,
                                              const void* sender) {
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->handler = std::move(handler);
    entry->sender = sender;
    {
        std::lock_guard lock(mutex_);
        entries_.push_back(entry);
    }
    std::weak_ptr<Entry> weak = entry;
    return ObserverToken(std::shared_ptr<void>(entry.get(), [this, weak](void*) {
        if (auto e = weak.lock()) {
            std::lock_guard lock(mutex_);
            e->removed = true;
            std::erase(entries_, e);  // `e` still holds it: destroyed after the lock is released
        }
    }));
}

void NotificationCenter::addObserver(std::weak_ptr<const void> owner, const std::string& name,
                                     Handler handler, const void* sender) {
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->handler = std::move(handler);
    entry->sender = sender;
    entry->owned = true;
    entry->ownerAddress = owner.lock().get();
    entry->owner = std::move(owner);
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

void NotificationCenter::removeObserver(const void* owner) {
    std::vector<std::shared_ptr<Entry>> dropped;
    {
        std::lock_guard lock(mutex_);
        for (auto& e : entries_) {
            if (e->owned && e->ownerAddress == owner) {
                e->removed = true;
            }
        }
        dropped = dropDead();
    }
    // `dropped` goes here, outside the lock: a handler's captures may observe or post again.
}

std::vector<std::shared_ptr<NotificationCenter::Entry>> NotificationCenter::dropDead() {
    std::vector<std::shared_ptr<Entry>> kept;
    std::vector<std::shared_ptr<Entry>> dropped;
    for (auto& e : entries_) {
        (e->alive() ? kept : dropped).push_back(std::move(e));
    }
    entries_ = std::move(kept);
    return dropped;
}

void NotificationCenter::post(const std::string& name, std::any object, const void* sender) {
    std::vector<std::shared_ptr<Entry>> matching;
    std::vector<std::shared_ptr<Entry>> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped = dropDead();
        for (const auto& e : entries_) {
            if (e->name == name && (!e->sender || e->sender == sender)) {
                matching.push_back(e);
            }
        }
    }
    const Notification note{name, std::move(object), sender};
    for (const auto& e : matching) {
        // An observer removed by an earlier one in this post is not called.
        std::shared_ptr<const void> owner;  // kept alive for the call
        bool alive;
        {
            std::lock_guard lock(mutex_);
            owner = e->owner.lock();
            alive = e->alive() && (!e->owned || owner);
        }
        if (alive) {
            e->handler(note);
        }
    }
}

size_t NotificationCenter::observerCount(const std::string& name) {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const auto& e) {
        return e->name == name && e->alive();
    }));
}

}  // namespace core
