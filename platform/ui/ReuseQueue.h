#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/IndexPath.h"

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

// The cells a list shows, by index path.
template <typename Cell>
using VisibleCells = std::map<IndexPath, std::shared_ptr<Cell>>;

template <typename Cell>
std::optional<IndexPath> indexPathOfVisibleCell(const VisibleCells<Cell>& visible,
                                                const Cell& cell) {
    for (const auto& [ip, c] : visible) {
        if (c.get() == &cell) {
            return ip;
        }
    }
    return std::nullopt;
}

template <typename Cell>
std::vector<IndexPath> visibleIndexPaths(const VisibleCells<Cell>& visible) {
    std::vector<IndexPath> out;
    for (const auto& [ip, cell] : visible) {
        out.push_back(ip);
    }
    return out;
}

// In index path order.
template <typename Cell>
std::vector<std::shared_ptr<Cell>> visibleCellList(const VisibleCells<Cell>& visible) {
    std::vector<std::shared_ptr<Cell>> out;
    for (const auto& [ip, cell] : visible) {
        out.push_back(cell);
    }
    return out;
}

template <typename Cell>
std::shared_ptr<Cell> visibleCellAt(const VisibleCells<Cell>& visible, IndexPath ip) {
    auto it = visible.find(ip);
    return it == visible.end() ? nullptr : it->second;
}

// Takes the cells whose index path matches out of the visible ones and hands each to `release`
// (which queues it for reuse).
template <typename Cell, typename Matches, typename Release>
void releaseVisibleCellsWhere(VisibleCells<Cell>& visible, Matches matches, Release release) {
    for (auto it = visible.begin(); it != visible.end();) {
        if (matches(it->first)) {
            auto cell = it->second;
            it = visible.erase(it);
            release(cell);
        } else {
            ++it;
        }
    }
}

template <typename Cell, typename Release>
void releaseVisibleCell(VisibleCells<Cell>& visible, IndexPath ip, Release release) {
    if (auto it = visible.find(ip); it != visible.end()) {
        auto cell = it->second;
        visible.erase(it);
        release(cell);
    }
}

// Whether an index path is in none of the (index path, frame) pairs a layout pass wants.
inline bool notWanted(const std::vector<std::pair<IndexPath, Rect>>& wanted, IndexPath ip) {
    return std::none_of(wanted.begin(), wanted.end(), [&](const auto& w) { return w.first == ip; });
}

inline bool inSections(const std::vector<int>& sections, IndexPath ip) {
    return std::find(sections.begin(), sections.end(), ip.section) != sections.end();
}

// Selects `ip` (none: clears), clearing the earlier selection unless several may be selected;
// visible cells show the change. Returns whether something was selected.
template <typename Cell>
bool selectIndexPath(std::set<IndexPath>& selected, const VisibleCells<Cell>& visible,
                     std::optional<IndexPath> ip, bool multiple) {
    if (!multiple || !ip) {
        for (const auto& old : selected) {
            if (auto cell = visibleCellAt(visible, old)) {
                cell->setSelected(false);
            }
        }
        selected.clear();
    }
    if (!ip) {
        return false;
    }
    selected.insert(*ip);
    if (auto cell = visibleCellAt(visible, *ip)) {
        cell->setSelected(true);
    }
    return true;
}

template <typename Cell>
void deselectIndexPath(std::set<IndexPath>& selected, const VisibleCells<Cell>& visible,
                       IndexPath ip) {
    selected.erase(ip);
    if (auto cell = visibleCellAt(visible, ip)) {
        cell->setSelected(false);
    }
}

}  // namespace ui
