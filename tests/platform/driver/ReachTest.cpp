// What a finger can reach: pages covered by pages, pictures by their names, the one back action a
// person has, and the keyboard that neither hides a form nor outlives its screen.

#include <gmock/gmock.h>

#include "platform/driver/Driver.h"
#include "platform/services/KeyboardManager.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScrollView.h"
#include "support/Harness.h"
#include "tests/platform/driver/DriverFixture.h"
#include "tests/platform/driver/FlowScreens.h"

namespace {

using driver::Driver;
using ::testing::HasSubstr;
using ::testing::Not;

class ReachTest : public DriverFixture {
  protected:
    // Shows `root` in a navigation stack in a key window.
    std::shared_ptr<ui::NavigationController> show(std::shared_ptr<ui::ViewController> root) {
        auto stack = ui::make<ui::NavigationController>(std::move(root));
        window_->setRootViewController(stack);
        window_->makeKeyAndVisible();
        return stack;
    }

    std::shared_ptr<ui::Window> window_ = ui::make<ui::Window>();
};

// A list whose switch lays a new page over it, as the tab roots' title switch does; a picture
// button, a downloaded picture named by its label, and a text with a picture in it.
class SwitchScreen : public ui::ViewController {
  public:
    int opened = 0;
    std::string openedPicture;

    void viewDidLoad() override {
        setTitle("推荐");
        view()->addSubview(flow::label("推荐的帖子", {20, 100, 200, 30}));
        std::weak_ptr<ViewController> weak = weak_from_this();
        auto arrow = flow::button("", {300, 100, 40, 40}, [weak] {
            if (auto s = std::static_pointer_cast<SwitchScreen>(weak.lock())) {
                s->cover();
            }
        });
        arrow->setImage(ui::Image::named("arrowImg"));
        view()->addSubview(arrow);

        auto thumbnail = ui::make<ui::ImageView>(ui::Rect{20, 150, 80, 80});
        thumbnail->setImage(ui::Image::filled({80, 80}, ui::Color::gray()));
        thumbnail->setAccessibilityLabel("图片0");
        thumbnail->setUserInteractionEnabled(true);
        thumbnail->addGestureRecognizer(ui::make<ui::TapGestureRecognizer>([weak](auto&) {
            if (auto s = std::static_pointer_cast<SwitchScreen>(weak.lock())) {
                ++s->opened;
            }
        }));
        view()->addSubview(thumbnail);

        auto body = ui::make<ui::TextView>(ui::Rect{0, 250, 375, 200});
        body->setEditable(false);
        auto text = ui::AttributedString("正文");
        auto attachment = std::make_shared<ui::TextAttachment>();
        attachment->image = ui::Image::filled({100, 50}, ui::Color::gray());
        attachment->bounds = {0, 0, 100, 50};
        attachment->name = "图片1";
        text.append(ui::AttributedString::withAttachment(attachment));
        body->setAttributedText(text);
        body->addGestureRecognizer(ui::make<ui::TapGestureRecognizer>([weak](auto& tap) {
            auto s = std::static_pointer_cast<SwitchScreen>(weak.lock());
            auto* textView = dynamic_cast<ui::TextView*>(tap.view().get());
            if (!s || !textView) {
                return;
            }
            const ui::Point at = tap.locationInView(textView);
            const auto index =
                textView->characterIndexAtPoint({at.x - textView->textContainerInset().left,
                                                 at.y - textView->textContainerInset().top});
            if (auto picture = textView->displayedText().attachmentAt(index)) {
                s->openedPicture = picture->name;
            }
        }));
        view()->addSubview(body);
    }

    // A new page over this screen's own view, as a child screen.
    void cover() {
        auto page = ui::make<ui::ViewController>();
        page->view()->setFrame({0, 64, 375, 603});
        page->view()->addSubview(flow::label("关注的帖子", {20, 100, 200, 30}));
        addChildViewController(page);
        view()->addSubview(page->view());
        page->didMoveToParentViewController(this);
    }
};

TEST_F(ReachTest, ACoveredPagePrintsNothingAndEveryPictureAnswersToItsPrintedName) {
    auto screenOwner = ui::make<SwitchScreen>();
    show(screenOwner);
    const std::string before = screen();
    EXPECT_THAT(before, HasSubstr("button <arrowImg>\n"));
    EXPECT_THAT(before, HasSubstr("image <图片0>\n"));
    EXPECT_THAT(before, HasSubstr("  | 正文<图片1>\n"));

    // A downloaded picture and a picture inside a text open by the names the text prints.
    run("tap 图片0");
    run("tap <图片0>");
    EXPECT_EQ(screenOwner->opened, 2);
    run("tap <图片1>");
    EXPECT_EQ(screenOwner->openedPicture, "图片1");

    // A handle works with or without its angle brackets.
    run("tap <arrowImg>");
    EXPECT_THAT(screen(), HasSubstr("label \"关注的帖子\""));
    EXPECT_THAT(screen(), Not(HasSubstr("推荐的帖子")));
    EXPECT_THAT(screen(), Not(HasSubstr("arrowImg")));
    EXPECT_EQ(refuse("tap arrowImg"), "cannot tap \"arrowImg\": covered by another page");
    EXPECT_EQ(refuse("tap 图片0"), "cannot tap \"图片0\": covered by another page");
}

// A screen that hides the navigation bar and draws its own back button, as a player does; its
// stack's back pan asks `panAllowed`.
class OwnBackScreen : public ui::ViewController, public ui::GestureRecognizerDelegate {
  public:
    int backTaps = 0;
    bool panAllowed = true;
    std::shared_ptr<ui::Button> backButton;

    void viewDidLoad() override {
        std::weak_ptr<ViewController> weak = weak_from_this();
        backButton = flow::button("", {7, 25, 40, 40}, [weak] {
            if (auto s = std::static_pointer_cast<OwnBackScreen>(weak.lock())) {
                ++s->backTaps;
            }
        });
        backButton->setImage(ui::Image::named("back_full"));
        view()->addSubview(backButton);
        auto field = ui::make<ui::TextField>(ui::Rect{20, 300, 335, 30});
        field->setTag(301);
        view()->addSubview(field);
    }
    void viewWillAppear(bool animated) override {
        ViewController::viewWillAppear(animated);
        navigationController()->setNavigationBarHidden(true, false);
        auto self = std::static_pointer_cast<OwnBackScreen>(shared_from_this());
        navigationController()->interactivePopGestureRecognizer()->setDelegate(
            std::shared_ptr<ui::GestureRecognizerDelegate>(self, this));
    }
    std::shared_ptr<ui::View> backControl() const override { return backButton; }
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer&) override { return panAllowed; }
};

TEST_F(ReachTest, BackIsTheOneBackActionAPersonHas) {
    auto list = ui::make<flow::ListScreen>();
    auto stack = show(list);
    auto own = ui::make<OwnBackScreen>();
    stack->pushViewController(own, false);

    // The screen's own back control, and the keyboard goes first.
    run("fill #301 abc");
    run("back");
    EXPECT_EQ(own->backTaps, 1);
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_EQ(stack->topViewController(), own);  // what the control does is the screen's

    // Its back control faded out: the back pan, where the screen allows it.
    own->backButton->setAlpha(0);
    own->panAllowed = false;
    EXPECT_EQ(refuse("back"),
              "cannot go back: the screen's back button is faded out, and the back pan does "
              "not begin on this screen");
    own->panAllowed = true;
    run("back");
    EXPECT_EQ(stack->topViewController(), list);
    EXPECT_EQ(own->backTaps, 1);
    EXPECT_EQ(refuse("back"), "cannot go back: no back button on screen");
}

// A popup over the screen (a share panel) is put away by its own way out, when it names one;
// the screen behind stays.
TEST_F(ReachTest, BackClosesAPopupByTheWayOutItNames) {
    auto list = ui::make<flow::ListScreen>();
    auto stack = show(list);
    auto own = ui::make<OwnBackScreen>();
    stack->pushViewController(own, false);

    auto popup = ui::make<ui::Window>();
    popup->setWindowLevel(ui::kWindowLevelNormal + 1);
    popup->setBackgroundColor(ui::Color::black(0.6));
    std::weak_ptr<ui::Window> weakPopup = popup;
    auto cancel = flow::button("取消", {0, 600, 375, 50}, [weakPopup] {
        if (auto shown = weakPopup.lock()) {
            shown->setHidden(true);
        }
    });
    popup->addSubview(cancel);
    popup->makeKeyAndVisible();
    EXPECT_EQ(refuse("back"),
              "cannot go back: the screen's back button is covered by the popup (取消)");

    popup->setBackControl(cancel);
    run("back");
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(own->backTaps, 0);
    EXPECT_EQ(stack->topViewController(), own);
    run("back");
    EXPECT_EQ(own->backTaps, 1);
}

// An action sheet is left by its 取消: the one the app gave it, or the one it offers where the app
// gave none (a post's menu of 举报 and 分享); nothing else of the sheet runs.
TEST_F(ReachTest, BackLeavesAnActionSheetByItsCancel) {
    auto list = ui::make<flow::ListScreen>();
    auto stack = show(list);
    auto program = ui::make<flow::ProgramScreen>();
    stack->pushViewController(program, false);

    std::vector<std::string> ran;
    const auto action = [&](const char* title, ui::AlertActionStyle style) {
        return ui::AlertAction::make(title, style,
                                     [&ran](ui::AlertAction& a) { ran.push_back(a.title()); });
    };
    auto menu = ui::make<ui::AlertController>(std::nullopt, std::nullopt,
                                              ui::AlertControllerStyle::ActionSheet);
    menu->addAction(action("举报", ui::AlertActionStyle::Destructive));
    menu->addAction(action("分享", ui::AlertActionStyle::Cancel));
    program->presentViewController(menu, true);
    EXPECT_THAT(screen(), HasSubstr("sheet\n  action \"举报\"\n  action \"分享\"\n"
                                    "  action \"取消\"\n"));
    run("back");
    EXPECT_TRUE(ui::Application::shared().alerts().empty());
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(stack->topViewController(), program);

    auto avatar = ui::make<ui::AlertController>("设置头像", std::nullopt,
                                                ui::AlertControllerStyle::ActionSheet);
    avatar->addAction(action("从相册中选择", ui::AlertActionStyle::Default));
    avatar->addAction(action("取消", ui::AlertActionStyle::Cancel));
    program->presentViewController(avatar, true);
    run("back");
    EXPECT_TRUE(ui::Application::shared().alerts().empty());
    EXPECT_THAT(ran, ::testing::ElementsAre("取消"));
    EXPECT_EQ(stack->topViewController(), program);
    run("back");
    EXPECT_EQ(stack->topViewController(), list);
}

// A player: its back button lies on controls that fade out over the movie, and a tap on the
// picture brings them back. `bringsControls` off, the tap does nothing.
class PlayerScreen : public OwnBackScreen {
  public:
    bool bringsControls = true;
    int pictureTaps = 0;
    std::shared_ptr<ui::View> controls;

    void viewDidLoad() override {
        OwnBackScreen::viewDidLoad();
        auto picture = ui::make<ui::View>(ui::Rect{0, 0, 375, 211});
        picture->setAccessibilityLabel("画面");
        std::weak_ptr<ViewController> weak = weak_from_this();
        picture->addGestureRecognizer(ui::make<ui::TapGestureRecognizer>([weak](auto&) {
            if (auto s = std::static_pointer_cast<PlayerScreen>(weak.lock())) {
                ++s->pictureTaps;
                if (s->bringsControls) {
                    s->controls->setAlpha(1);
                }
            }
        }));
        controls = ui::make<ui::View>(picture->bounds());
        controls->addSubview(backButton);
        picture->addSubview(controls);
        view()->addSubview(picture);
        controls->setAlpha(0);
    }
};

TEST_F(ReachTest, BackBringsFadedControlsBackAsAPersonDoesThenTakesThem) {
    auto list = ui::make<flow::ListScreen>();
    auto stack = show(list);
    auto player = ui::make<PlayerScreen>();
    stack->pushViewController(player, false);
    player->panAllowed = false;
    EXPECT_THAT(screen(), Not(HasSubstr("back_full")));

    run("back");
    EXPECT_EQ(player->pictureTaps, 1);
    EXPECT_EQ(player->backTaps, 1);

    // A tap that brings nothing back: back says why, after the one tap a person would try.
    player->controls->setAlpha(0);
    player->bringsControls = false;
    EXPECT_EQ(refuse("back"),
              "cannot go back: the screen's back button is faded out, and the back pan does "
              "not begin on this screen");
    EXPECT_EQ(player->pictureTaps, 2);
    EXPECT_EQ(player->backTaps, 1);
}

// A picture with a button lying in its middle (a movie and its repeat button): a tap on the
// picture lands beside the button, as a person tapping the picture would not press it.
TEST_F(ReachTest, APictureIsTappedBesideTheButtonLyingOnIt) {
    auto screenOwner = ui::make<ui::ViewController>();
    show(screenOwner);
    int pictureTaps = 0;
    int buttonTaps = 0;
    auto picture = ui::make<ui::ImageView>(ui::Rect{0, 100, 375, 211});
    picture->setImage(ui::Image::filled({375, 211}, ui::Color::gray()));
    picture->setAccessibilityLabel("画面");
    picture->setUserInteractionEnabled(true);
    picture->addGestureRecognizer(
        ui::make<ui::TapGestureRecognizer>([&](auto&) { ++pictureTaps; }));
    picture->addSubview(flow::button("重播", {167, 85, 40, 40}, [&] { ++buttonTaps; }));
    screenOwner->view()->addSubview(picture);

    run("tap 画面");
    EXPECT_EQ(pictureTaps, 1);
    EXPECT_EQ(buttonTaps, 0);
    run("tap 重播");
    EXPECT_EQ(buttonTaps, 1);
}

TEST_F(ReachTest, BackUnderACoverWaitsForItOrNamesIt) {
    auto list = ui::make<flow::ListScreen>();
    auto stack = show(list);
    auto program = ui::make<flow::ProgramScreen>();
    stack->pushViewController(program, false);

    // An alert stays until it is answered: back says so and leaves the stack as it is (the back
    // pan from under the alert went nowhere and was reported as done).
    auto alert =
        ui::make<ui::AlertController>("提示", std::nullopt, ui::AlertControllerStyle::Alert);
    alert->addAction(std::make_shared<ui::AlertAction>("确定", ui::AlertActionStyle::Default));
    program->presentViewController(alert, true);
    EXPECT_THAT(refuse("back"), HasSubstr("covered by alert \"提示\""));
    EXPECT_EQ(stack->topViewController(), program);
    run("tap 确定");

    // A notice that goes on its own timer is waited for.
    auto notice = ui::make<ui::View>(window_->bounds());
    window_->addSubview(notice);
    const double before = harness.clock().now();
    core::RunLoop::main().schedule(1.5, [&] { notice->removeFromSuperview(); });
    run("back");
    EXPECT_GE(harness.clock().now() - before, 1.5);
    EXPECT_LT(harness.clock().now() - before, 2.0);
    EXPECT_EQ(stack->topViewController(), list);
}

// An alert takes every finger until it is answered: each command of a finger says so, naming the
// alert, and moves nothing beneath it (a swipe went nowhere and said ok; back named the player's
// faded back button, and a tap to bring it back would have gone to the alert).
TEST_F(ReachTest, EveryFingerUnderAnAlertIsToldSoAndMovesNothing) {
    auto list = ui::make<flow::ListScreen>();
    auto stack = show(list);
    auto player = ui::make<PlayerScreen>();
    stack->pushViewController(player, false);
    auto scroll = ui::make<ui::ScrollView>(ui::Rect{0, 340, 375, 100});
    scroll->setTag(901);
    scroll->setContentSize({375, 1200});
    scroll->addSubview(flow::label("第一行", {20, 0, 200, 30}));
    player->view()->addSubview(scroll);
    run("fill #301 ab");

    auto alert = ui::make<ui::AlertController>("使用运营商网络,确定观看?", std::nullopt,
                                               ui::AlertControllerStyle::Alert);
    alert->addAction(std::make_shared<ui::AlertAction>("确定", ui::AlertActionStyle::Default));
    player->presentViewController(alert, true);
    const std::string cover = ": covered by alert \"使用运营商网络,确定观看?\"";
    const std::pair<const char*, std::string> cases[] = {
        {"swipe up", "cannot swipe" + cover},    {"swipe up #901", "cannot swipe" + cover},
        {"swipe right", "cannot swipe" + cover}, {"hold #301", "cannot hold" + cover},
        {"fill #301 cd", "cannot fill" + cover}, {"type cd", "cannot type" + cover},
        {"select 0 1", "cannot select" + cover}, {"back", "cannot go back" + cover},
    };
    for (const auto& [command, message] : cases) {
        EXPECT_EQ(refuse(command), message) << command;
    }
    EXPECT_EQ(scroll->contentOffset().y, 0);
    EXPECT_EQ(player->pictureTaps, 0);
    EXPECT_EQ(stack->topViewController(), player);

    run("tap 确定");
    run("type cd");
    auto* field = dynamic_cast<ui::TextField*>(player->view()->viewWithTag(301).get());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "abcd");
    run("swipe up #901");
    EXPECT_GT(scroll->contentOffset().y, 0);
}

TEST_F(ReachTest, ACountThatTakesNoTouchesPassesTheFingerToWhatHoldsIt) {
    auto screen = ui::make<flow::ProgramScreen>();
    show(screen);
    int opened = 0;
    auto card = ui::make<ui::View>(ui::Rect{0, 300, 375, 100});
    card->addGestureRecognizer(
        ui::make<ui::TapGestureRecognizer>([&](ui::GestureRecognizer&) { ++opened; }));
    auto count = flow::button("128", {20, 20, 80, 30}, [] {});
    count->setUserInteractionEnabled(false);
    card->addSubview(count);
    screen->view()->addSubview(card);
    auto bare = flow::button("3", {20, 500, 80, 30}, [] {});
    bare->setUserInteractionEnabled(false);
    screen->view()->addSubview(bare);

    run("tap 128");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(refuse("tap 3"), "cannot tap \"3\": takes no touches");
}

// Two forms side by side on a paging view, as the generators' outer and inner thread forms; the
// lowest field lies where the keypad comes up.
class PagedFormsScreen : public ui::ViewController {
  public:
    std::shared_ptr<ui::ScrollView> pages;
    void viewDidLoad() override {
        setTitle("矩形螺纹");
        pages = ui::make<ui::ScrollView>(ui::Rect{0, 64, 375, 603});
        pages->setPagingEnabled(true);
        pages->setContentSize({750, 603});
        auto field = ui::make<ui::TextField>(ui::Rect{150, 540, 200, 30});
        field->setTag(108);
        field->setInputView(keypad_);
        pages->addSubview(field);
        view()->addSubview(pages);
    }

  private:
    std::shared_ptr<flow::Keypad> keypad_ = ui::make<flow::Keypad>();
};

TEST_F(ReachTest, BackPutsAwayAKeypadThatLiftedTheBackButtonOutOfSight) {
    auto list = ui::make<flow::ListScreen>();
    auto stack = show(list);
    auto forms = ui::make<PagedFormsScreen>();
    stack->pushViewController(forms, false);
    svc::KeyboardManager::shared().setEnable(true);
    run("fill #108 0.1");
    EXPECT_THAT(screen(), Not(HasSubstr("  back ")));  // lifted out of sight

    // Not the edge pan, which the paging view would take for a page turn.
    run("back");
    svc::KeyboardManager::shared().setEnable(false);
    EXPECT_EQ(stack->topViewController(), list);
    EXPECT_EQ(forms->pages->contentOffset().x, 0);
}

// A form taller than the screen on the app's keypad, which a drag puts away.
class KeypadFormScreen : public flow::LongFormScreen {
  public:
    void viewDidLoad() override {
        flow::LongFormScreen::viewDidLoad();
        for (const auto& sub : view()->subviews()) {
            if (auto form = std::dynamic_pointer_cast<ui::ScrollView>(sub)) {
                form->setKeyboardDismissMode(ui::KeyboardDismissMode::OnDrag);
                form_ = form;
            }
        }
    }
    std::shared_ptr<ui::ScrollView> form_;
};

TEST_F(ReachTest, TheKeypadNeitherHidesAFieldNorTakesTheFinger) {
    auto form = ui::make<KeypadFormScreen>();
    show(form);

    // The keyboard-avoidance manager scrolls the form to the field the focus moves to.
    svc::KeyboardManager::shared().setEnable(true);
    run("fill #101 1");
    for (int i = 0; i < 8; ++i) {
        run("tap 换行");
    }
    const auto last = form->form_->viewWithTag(109);
    EXPECT_TRUE(last->isFirstResponder());
    EXPECT_LE(last->convertRect(last->bounds(), nullptr).maxY(),
              ui::Keyboard::shared().frame().minY());
    svc::KeyboardManager::shared().setEnable(false);

    // A swipe with the keypad up drags the form: the keypad goes and the form scrolls.
    run("fill #102 2");
    const double offset = form->form_->contentOffset().y;
    run("swipe up");
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_GT(form->form_->contentOffset().y, offset);

    // fill reaches a field under the keypad the way a finger does.
    run("fill #101 7");
    run("fill #109 9");
    run("expect field #109 \"9\" [focused]");
    run("fill #101 8");
    run("expect field #101 \"8\" [focused]");
}

TEST_F(ReachTest, ASheetShowsAboveTheKeyboardAndACoveringScreenEndsTheEditing) {
    flow::App app;
    run("tap 梯形螺纹");
    auto stack =
        std::static_pointer_cast<ui::NavigationController>(app.tabs->selectedViewController());
    auto form = stack->topViewController();

    // A sheet over the keypad takes the finger; the focus stays where it was.
    run("fill #101 5");
    auto sheet =
        ui::make<ui::AlertController>("分享", std::nullopt, ui::AlertControllerStyle::ActionSheet);
    bool shared = false;
    sheet->addAction(ui::AlertAction::make("微信", ui::AlertActionStyle::Default,
                                           [&](ui::AlertAction&) { shared = true; }));
    form->presentViewController(sheet, true);
    run("tap 微信");
    EXPECT_TRUE(shared);
    run("expect field #101 \"5\" [focused]");

    // A screen pushed over the form ends its editing: typing goes nowhere unseen.
    stack->pushViewController(ui::make<flow::ProgramScreen>(), true);
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_EQ(refuse("type 9"), "cannot type: nothing has the focus");
    run("back");
    run("expect field #101 \"5\"");
}

}  // namespace
