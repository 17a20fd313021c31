#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Json.h"
#include "platform/ui/Make.h"

namespace ui {

class ViewController;

// Screens by class name, for the places that open a screen named in data (menu rows, type
// lists) or one they may not include. A screen class is registered by its type, which names it
// and its base once:
//
//     class LoginViewController : public BasisViewController {
//       public:
//         using Base = BasisViewController;  // the nearest screen class it derives from
//         static constexpr const char* kClassName = "LoginViewController";
//         std::string className() const override { return kClassName; }
//
//     registry.add<LoginViewController>();
//
// Each entry knows the screen classes its class derives from, which answers "is the direct base
// X", and makes its screen from the parameters the screen takes. The platform context's: empty
// at its start, filled by the app context's (app/LayerHooks).
class ClassRegistry {
  public:
    // Makes a screen from its parameters: a JSON object whose keys the registering code names;
    // a key it does not know is ignored, a missing one leaves the screen's default.
    using Factory = std::function<std::shared_ptr<ViewController>(const core::Json& parameters)>;

    static ClassRegistry& shared();

    // Registers (or replaces) `Screen` under its kClassName, made by `factory`, or with no
    // parameters.
    template <class Screen>
    void add(Factory factory) {
        static_assert(std::is_same_v<decltype(&Screen::className), std::string (Screen::*)() const>,
                      "a screen registered by type overrides className()");
        if constexpr (requires { typename Screen::Base; }) {
            static_assert(std::string_view(Screen::kClassName) != Screen::Base::kClassName,
                          "a screen registered by type spells its own kClassName");
        }
        addEntry(Screen::kClassName, baseNames<Screen>(), std::move(factory));
    }
    template <class Screen>
    void add() {
        add<Screen>([](const core::Json&) { return ui::make<Screen>(); });
    }

    bool contains(const std::string& name) const { return entries_.count(name) != 0; }
    // Every registered name, in order.
    std::vector<std::string> names() const;
    // A new screen of the named class, made from the parameters, or none for an unknown name.
    [[nodiscard]] std::shared_ptr<ViewController> create(
        const std::string& name, const core::Json& parameters = core::Json::object()) const;
    // The nearest screen class the named one derives from ("" for the root of them all).
    std::optional<std::string> directBaseClass(const std::string& name) const;
    bool isDirectBase(const std::string& name, const std::string& base) const;
    // Whether `name` is `ancestor` or derives from it.
    bool isKindOf(const std::string& name, const std::string& ancestor) const;

    void unregisterClass(const std::string& name) { entries_.erase(name); }
    void reset() { entries_.clear(); }

  private:
    struct Entry {
        std::vector<std::string> bases;  // nearest first
        Factory factory;
    };

    // The names of Screen's bases, each class's `Base` in turn up to one that names none.
    template <class Screen>
    static std::vector<std::string> baseNames() {
        if constexpr (requires { typename Screen::Base; }) {
            using Base = typename Screen::Base;
            static_assert(std::is_base_of_v<Base, Screen> && !std::is_same_v<Base, Screen>,
                          "a screen's Base is a class it derives from");
            auto names = baseNames<Base>();
            names.insert(names.begin(), Base::kClassName);
            return names;
        } else {
            return {};
        }
    }

    void addEntry(std::string name, std::vector<std::string> bases, Factory factory);

    std::map<std::string, Entry> entries_;
};

}  // namespace ui
