#include "platform/core/Weak.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Screen : std::enable_shared_from_this<Screen> {
    std::vector<std::string> calls;
    void refresh() { calls.push_back("refresh"); }
    void show(const std::string& text) { calls.push_back("show " + text); }

    // What a screen hands to a button, a notification and a timer.
    std::function<void(int sender)> onTap() { return core::weakCallback(this, &Screen::refresh); }
    std::function<void(const std::string&)> onText() {
        return core::weakCallback(this, &Screen::show);
    }
};

TEST(WeakCallback, CallsTheMethodWhileTheObjectLivesAndNothingAfter) {
    auto screen = std::make_shared<Screen>();
    const auto tap = screen->onTap();    // the method takes none of the arguments
    const auto text = screen->onText();  // the method takes them
    const auto weak = std::weak_ptr<Screen>(screen);
    const auto lambda = core::weakCallback(weak, [](Screen& s, int n) {  // any callable
        s.calls.push_back("lambda " + std::to_string(n));
    });
    tap(7);
    text("42");
    lambda(3);
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"refresh", "show 42", "lambda 3"}));
    EXPECT_EQ(screen.use_count(), 1);  // the callbacks do not keep it

    screen.reset();
    tap(7);
    text("42");
    lambda(3);  // nothing to call, nothing to crash
}

}  // namespace
