#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// Views a list hands out again by key (a reuse identifier, or a kind and an identifier): the
// registered factories and the queue of views that went off screen.
template <typename Key, typename V>
class ReuseQueue {
  public:
    using Factory = std::function<std::shared_ptr<V>(const std::string& identifier)>;

    void registerFactory(const Key& key, Factory factory) { factories_[key] = std::move(factory); }

    // A queued view (prepared for reuse), else a new one from the factory, else none.
    std::shared_ptr<V> dequeue(const Key& key, const std::string& identifier) {
        if (auto it = queued_.find(key); it != queued_.end() && !it->second.empty()) {
            auto view = std::move(it->second.back());
            it->second.pop_back();
            view->prepareForReuse();
            return view;
        }
        if (auto it = factories_.find(key); it != factories_.end() && it->second) {
            return it->second(identifier);
        }
        return nullptr;
    }

    void enqueue(const Key& key, std::shared_ptr<V> view) {
        queued_[key].push_back(std::move(view));
    }

  private:
    std::map<Key, Factory> factories_;
    std::map<Key, std::vector<std::shared_ptr<V>>> queued_;
};

}  // namespace ui
