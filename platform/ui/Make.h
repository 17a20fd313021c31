#pragma once

#include <memory>
#include <utility>

namespace ui {

template <class T>
class Made;

// Objects that hand out shared_from_this (views, screens, gesture recognisers, the application's
// delegate) exist only inside a shared_ptr made by ui::make:
//
//     auto label = ui::make<ui::Label>(frame);
//     auto screen = ui::make<LoginViewController>();
//
// Their classes derive from SharedObject<Root> and keep their constructors protected. ui::make
// wraps the class in a final subclass (Made<T>) that alone completes it: every class below
// SharedObject is abstract to everyone else, so ui::make<Label>(), `new Label` and a
// Label on the stack do not compile, and shared_from_this() works from the moment the
// constructor has returned. Inside a constructor it cannot work (nothing owns the object yet):
// what needs it goes into didMake(), which ui::make calls right after the constructor.
class MadeByMake {
  public:
    virtual ~MadeByMake() = default;

  protected:
    MadeByMake() = default;
    // The object is owned now and shared_from_this() works. An override calls its base's first.
    virtual void didMake() {}

  private:
    template <class T>
    friend class Made;
    // A private type: only Made<T> can name it, so only Made<T> can override madeByMake.
    class Key {};
    virtual void madeByMake(Key) = 0;
};

template <class Root>
class SharedObject : public MadeByMake, public std::enable_shared_from_this<Root> {
  protected:
    SharedObject() = default;
};

// The complete type behind every object that ui::make returns.
template <class T>
class Made final : public T {
  public:
    template <class... Args>
    explicit Made(Args&&... args) : T(std::forward<Args>(args)...) {}

  private:
    template <class U, class... Args>
    friend std::shared_ptr<U> make(Args&&... args);
    void madeByMake(MadeByMake::Key) override {}
    void finishMaking() { this->didMake(); }
};

// A new T owned by a shared_ptr, constructed from `args` (T's constructors may be protected),
// then told didMake().
template <class T, class... Args>
[[nodiscard]] std::shared_ptr<T> make(Args&&... args) {
    auto made = std::make_shared<Made<T>>(std::forward<Args>(args)...);
    made->finishMaking();
    return made;
}

}  // namespace ui
