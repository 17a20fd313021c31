#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace {

// Outside ui::make every view, screen and recogniser class is abstract: std::make_shared,
// `new` and objects on the stack do not compile, so shared_from_this() has an owner.
static_assert(std::is_abstract_v<ui::View> && std::is_abstract_v<ui::Label> &&
              std::is_abstract_v<ui::ViewController> &&
              std::is_abstract_v<ui::TapGestureRecognizer>);

// An app's own view: a protected constructor, and work that needs its owner in didMake.
class Badge : public ui::Label {
  public:
    std::vector<std::string> calls;

  protected:
    explicit Badge(std::string text) : Label(ui::Rect{0, 0, 40, 20}, std::move(text)) {
        calls.push_back(weak_from_this().expired() ? "constructed, not owned yet" : "owned");
    }
    void didMake() override {
        Label::didMake();
        calls.push_back(shared_from_this() ? "made, owned" : "made, not owned");
    }
};

TEST(MakeTest, MakesTheClassAskedForOwnedFromTheStartAndTellsItOnceMade) {
    auto badge = ui::make<Badge>("3");
    static_assert(std::is_same_v<decltype(badge), std::shared_ptr<Badge>>);
    EXPECT_EQ(badge->text(), "3");
    EXPECT_EQ(badge->calls,
              (std::vector<std::string>{"constructed, not owned yet", "made, owned"}));
    EXPECT_EQ(badge->shared_from_this(), badge);
    EXPECT_NE(dynamic_cast<ui::Label*>(badge.get()), nullptr);
}

}  // namespace
