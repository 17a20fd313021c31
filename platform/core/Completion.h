#pragma once

#include <cassert>
#include <memory>
#include <source_location>
#include <type_traits>
#include <utility>

namespace core {

// What happens to a OnceCallback destroyed without being called: the default handler prints
// where the callback was made to standard error, then, in builds with assertions (debug builds
// and the tests), aborts; release builds go on. A test that expects a loss installs its own
// handler (and puts the previous one back).
using LostCallbackHandler = void (*)(const std::source_location& made);
// Returns the previous handler; nullptr installs the default.
LostCallbackHandler setLostCallbackHandler(LostCallbackHandler handler);

namespace detail {
void reportLostCallback(const std::source_location& made);
}

template <typename Signature>
class OnceCallback;

// A completion that must be called exactly once: calling consumes it (std::move(done)(result)),
// and one destroyed uncalled is reported (see LostCallbackHandler). An owner that is torn down on
// purpose and documents that it calls nothing (a client destroyed with requests in flight) says so
// with abandon(). Moving hands the duty on; a moved-from or empty callback reports nothing.
// Holds move-only callables.
template <typename R, typename... Args>
class OnceCallback<R(Args...)> {
  public:
    OnceCallback() = default;

    template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, OnceCallback> &&
             std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
        OnceCallback(F&& f, std::source_location made = std::source_location::current())
        : callable_(std::make_unique<Holder<std::decay_t<F>>>(std::forward<F>(f))), made_(made) {}

    OnceCallback(OnceCallback&& other) noexcept = default;
    OnceCallback& operator=(OnceCallback&& other) noexcept {
        if (this != &other) {
            reportIfUncalled();
            callable_ = std::move(other.callable_);
            made_ = other.made_;
        }
        return *this;
    }
    OnceCallback(const OnceCallback&) = delete;
    OnceCallback& operator=(const OnceCallback&) = delete;
    ~OnceCallback() { reportIfUncalled(); }

    explicit operator bool() const { return callable_ != nullptr; }
    // Where the callback was made (the call that turned a lambda into it).
    const std::source_location& madeAt() const { return made_; }

    R operator()(Args... args) && {
        assert(callable_ && "a OnceCallback is called once");
        const auto callable = std::move(callable_);
        return callable->call(std::forward<Args>(args)...);
    }

    // Destroys the callback uncalled, on purpose.
    void abandon() { callable_.reset(); }

  private:
    struct Callable {
        virtual ~Callable() = default;
        virtual R call(Args... args) = 0;
    };
    template <typename F>
    struct Holder final : Callable {
        explicit Holder(F&& callable) : function(std::move(callable)) {}
        explicit Holder(const F& callable) : function(callable) {}
        R call(Args... args) override { return function(std::forward<Args>(args)...); }
        F function;
    };

    void reportIfUncalled() {
        if (callable_) {
            callable_.reset();
            detail::reportLostCallback(made_);
        }
    }

    std::unique_ptr<Callable> callable_;
    std::source_location made_;
};

}  // namespace core
