#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "platform/ui/Make.h"

namespace ui {

class ViewController;

// Screens by class name, for the places that open a screen named in data (menu rows, type
// lists) or one they may not include. Each entry knows its direct base class, which answers "is
// the direct base X", and makes its screen from the parameters the screen takes. The platform
// context's: empty at its start, filled by the app context's (app/LayerHooks).
class ClassRegistry {
  public:
    // Makes a screen from its parameters: a JSON object whose keys the registering code names;
    // a key it does not know is ignored, a missing one leaves the screen's default.
    using Factory = std::function<std::shared_ptr<ViewController>(const core::Json& parameters)>;

    static ClassRegistry& shared();

    // Registers (or replaces) `name`. The base is the name of the class it derives from
    // directly ("" when none is recorded).
    void registerClass(const std::string& name, const std::string& directBase, Factory factory);
    template <class Screen>
    void registerClass(const std::string& name, const std::string& directBase) {
        registerClass(name, directBase, [](const core::Json&) { return ui::make<Screen>(); });
    }

    bool contains(const std::string& name) const { return entries_.count(name) != 0; }
    // A new screen of the named class, made from the parameters, or none for an unknown name.
    [[nodiscard]] std::shared_ptr<ViewController> create(
        const std::string& name, const core::Json& parameters = core::Json::object()) const;
    std::optional<std::string> directBaseClass(const std::string& name) const;
    bool isDirectBase(const std::string& name, const std::string& base) const;
    // Whether `name` is `ancestor` or derives from it through the registered bases.
    bool isKindOf(const std::string& name, const std::string& ancestor) const;

    void unregisterClass(const std::string& name) { entries_.erase(name); }
    void reset() { entries_.clear(); }

  private:
    struct Entry {
        std::string base;
        Factory factory;
    };
    std::map<std::string, Entry> entries_;
};

}  // namespace ui
