#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace core {

// A callback that does not keep its object alive: it holds the object weakly and, while the
// object lives, calls `method` on it; once the object is gone it does nothing.
//
//     button->addTarget(ui::ControlEvent::TouchUpInside,
//                       core::weakCallback(this, &LoginViewController::login));
//     timer_ = core::ScopedTimer(loop.schedule(0.5, core::weakCallback(this, &Hud::hide)));
//
// `method` is a member function or any callable taking the object first
// (`[](Screen& screen, const core::Notification& n) {...}`). The callback passes on the
// arguments it is called with, or none when the method takes none (a notification handler that
// needs no details, a button action that ignores its sender). Results are dropped.
//
// The object is given as `this`, a shared_ptr or a weak_ptr. `this` must be owned by a
// shared_ptr already: every view, screen and recogniser is once ui::make has made it (in a
// constructor it is not yet: use didMake()).
template <class T, class Method>
[[nodiscard]] auto weakCallback(std::weak_ptr<T> object, Method method) {
    return [weak = std::move(object), method = std::move(method)](auto&&... args) {
        if (const auto self = weak.lock()) {
            if constexpr (std::is_invocable_v<const Method&, T&, decltype(args)...>) {
                std::invoke(method, *self, std::forward<decltype(args)>(args)...);
            } else {
                static_assert(std::is_invocable_v<const Method&, T&>,
                              "the method takes neither the callback's arguments nor none");
                std::invoke(method, *self);
            }
        }
    };
}

template <class T, class Method>
[[nodiscard]] auto weakCallback(const std::shared_ptr<T>& object, Method method) {
    return weakCallback(std::weak_ptr<T>(object), std::move(method));
}

// `this` (or any object that hands out shared_from_this()), seen as a T.
template <class T, class Method>
[[nodiscard]] auto weakCallback(T* object, Method method) {
    return weakCallback(std::weak_ptr<T>(std::shared_ptr<T>(object->shared_from_this(), object)),
                        std::move(method));
}

}  // namespace core
