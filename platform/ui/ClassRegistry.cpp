#include "platform/ui/ClassRegistry.h"

#include <set>

#include "platform/core/ServiceSlot.h"
#include "platform/ui/ViewController.h"

namespace ui {

ClassRegistry& ClassRegistry::shared() {
    return core::serviceSlot<ClassRegistry>.get("ClassRegistry",
                                                [] { return std::make_shared<ClassRegistry>(); });
}

void ClassRegistry::registerClass(const std::string& name, const std::string& directBase,
                                  Factory factory) {
    if (name.empty() || !factory) {
        return;
    }
    entries_[name] = {directBase, std::move(factory)};
}

std::shared_ptr<ViewController> ClassRegistry::create(const std::string& name,
                                                      const core::Json& parameters) const {
    const auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : it->second.factory(parameters);
}

std::optional<std::string> ClassRegistry::directBaseClass(const std::string& name) const {
    const auto it = entries_.find(name);
    if (it == entries_.end()) {
        return std::nullopt;
    }
    return it->second.base;
}

bool ClassRegistry::isDirectBase(const std::string& name, const std::string& base) const {
    const auto found = directBaseClass(name);
    return found && !base.empty() && *found == base;
}

bool ClassRegistry::isKindOf(const std::string& name, const std::string& ancestor) const {
    std::set<std::string> seen;  // a mistaken cycle must not loop
    for (std::string current = name; !current.empty() && seen.insert(current).second;) {
        if (current == ancestor) {
            return true;
        }
        const auto it = entries_.find(current);
        if (it == entries_.end()) {
            return false;
        }
        current = it->second.base;
    }
    return false;
}

}  // namespace ui
