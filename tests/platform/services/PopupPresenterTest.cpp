#include "platform/services/PopupPresenter.h"

#include <gmock/gmock.h>

#include "platform/driver/ScreenText.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TouchDispatch.h"
#include "platform/ui/ViewController.h"
#include "support/Harness.h"

namespace {

using svc::PopupPresenter;
using ::testing::HasSubstr;
using ::testing::Not;

class PopupPresenterTest : public testing_support::HarnessTest {
  protected:
    PopupPresenterTest() {
        window->setRootViewController(ui::make<ui::ViewController>());
        window->makeKeyAndVisible();
    }

    // A 200 x 100 panel with a label and a button that counts its taps.
    std::shared_ptr<ui::View> panel(const std::string& text) {
        auto view = ui::make<ui::View>(ui::Rect{0, 0, 200, 100});
        view->setBackgroundColor(ui::Color::white());
        view->addSubview(ui::make<ui::Label>(ui::Rect{10, 10, 180, 30}, text));
        auto button = ui::make<ui::Button>(ui::Rect{10, 50, 180, 40});
        button->setTitle("好的");
        button->addTarget(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { ++taps; });
        view->addSubview(button);
        return view;
    }

    PopupPresenter& presenter = PopupPresenter::shared();
    std::shared_ptr<ui::Window> window = ui::make<ui::Window>();
    int taps = 0;
};

TEST_F(PopupPresenterTest, ShowsTheContentInTheMiddleOverTheScreenUntilATapOutside) {
    int dismissed = 0;
    auto content = panel("已添加至缓存!");
    presenter.show(content, true, [&] { ++dismissed; });

    ASSERT_TRUE(presenter.isShowing());
    EXPECT_EQ(presenter.contentView(), content);
    EXPECT_EQ(content->frame(), (ui::Rect{87.5, 283.5, 200, 100}));
    EXPECT_EQ(ui::Application::shared().windows().front(), presenter.window());
    // The app's own window stays the one with the screen and the key.
    EXPECT_EQ(ui::Application::shared().screenWindow(), window);
    EXPECT_THAT(driver::screenText(),
                HasSubstr("popup\n  label \"已添加至缓存!\"\n  button \"好的\"\n"));

    // The content takes its own taps; the popup stays.
    ui::TouchDispatch::tap({187.5, 353.5});
    harness.runFor(0.5);
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(presenter.isShowing());

    // A tap outside it fades the popup out: no touches meanwhile, gone after the fade.
    ui::TouchDispatch::tap({20, 600});
    harness.runFor(0.35);  // the tap recogniser waits out a double tap first
    EXPECT_FALSE(presenter.isShowing());
    EXPECT_THAT(driver::screenText(), Not(HasSubstr("popup")));
    harness.runFor(PopupPresenter::kAnimationDuration);
    EXPECT_FALSE(presenter.window());
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(ui::Application::shared().windows().size(), 1u);

    // Nothing holds the content any more.
    std::weak_ptr<ui::View> weak = content;
    content.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(PopupPresenterTest, AModalPopupKeepsOutsideTapsAndCanHideItself) {
    presenter.show(panel("已添加订阅!"), true,
                   {.dismissOnTapOutside = false, .autoDismissAfter = 1.5});
    ui::TouchDispatch::tap({20, 600});
    harness.runFor(1);
    EXPECT_TRUE(presenter.isShowing());
    harness.runFor(0.5);
    EXPECT_FALSE(presenter.isShowing());
    harness.runFor(PopupPresenter::kAnimationDuration);
    EXPECT_FALSE(presenter.window());
}

TEST_F(PopupPresenterTest, AnotherContentReplacesTheFirstAndALateFadeLeavesItAlone) {
    std::vector<std::string> gone;
    presenter.show(panel("一"), true, [&] { gone.push_back("一"); });
    presenter.dismiss(true);  // fading out...
    presenter.show(panel("二"), true, [&] { gone.push_back("二"); });
    EXPECT_EQ(gone, std::vector<std::string>{"一"});
    harness.runFor(1);  // ...the first fade ends: the second popup stays
    EXPECT_TRUE(presenter.isShowing());
    EXPECT_THAT(driver::screenText(), HasSubstr("label \"二\""));

    presenter.dismiss(false);
    EXPECT_FALSE(presenter.window());
    EXPECT_EQ(gone, (std::vector<std::string>{"一", "二"}));
    presenter.dismiss(true);  // nothing shows: nothing happens
    harness.runFor(1);
    EXPECT_EQ(gone.size(), 2u);
}

TEST_F(PopupPresenterTest, ANewRootInTheWindowTakesThePopupAwayAtOnce) {
    int dismissed = 0;
    presenter.show(panel("已添加至缓存!"), true, [&] { ++dismissed; });
    window->setRootViewController(ui::make<ui::ViewController>());
    EXPECT_FALSE(presenter.window());
    EXPECT_EQ(dismissed, 1);
    EXPECT_THAT(driver::screenText(), Not(HasSubstr("popup")));
}

}  // namespace
