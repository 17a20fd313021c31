/*
 * Holds the registry of screen classes kept in a service slot, mapping each class name to its
 * chain of base names and a factory. Creation and ancestry questions are answered from that map
 * alone.
 */
#include "platform/ui/ClassRegistry.h"

#include <algorithm>

#include "platform/core/ServiceSlot.h"
#include "platform/ui/ViewController.h"

namespace ui {

ClassRegistry& ClassRegistry::shared() {
    // Fetches the registry stored in the service slot under this name, creating an empty one on
    // first use.
    return core::serviceSlot<ClassRegistry>.get("ClassRegistry",
                                                [] { return std::make_shared<ClassRegistry>(); });
}

void ClassRegistry::addEntry(std::string name, std::vector<std::string> bases, Factory factory) {
    // An empty name or an empty factory is dropped without notice; a name already present is
    // overwritten.
    if (name.empty() || !factory) {
        return;
    }
    entries_[std::move(name)] = {std::move(bases), std::move(factory)};
}

std::vector<std::string> ClassRegistry::names() const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries_) {
        names.push_back(name);
    }
    return names;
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
    // An unknown name gives no value, a registered class with no bases gives the empty string, and
    // otherwise the nearest base, stored first, is returned.
    return it->second.bases.empty() ? std::string() : it->second.bases.front();
}

bool ClassRegistry::isDirectBase(const std::string& name, const std::string& base) const {
    const auto found = directBaseClass(name);
    // An empty base never matches, so a root class is not reported as having "" as its direct
    // base.
    return found && !base.empty() && *found == base;
}

bool ClassRegistry::isKindOf(const std::string& name, const std::string& ancestor) const {
    // A non-empty name is a kind of itself even when it is not registered; otherwise only a
    // registered entry whose stored base chain holds the ancestor counts.
    if (!name.empty() && name == ancestor) {
        return true;
    }
    const auto it = entries_.find(name);
    return it != entries_.end() && std::find(it->second.bases.begin(), it->second.bases.end(),
                                             ancestor) != it->second.bases.end();
}

}  // namespace ui
