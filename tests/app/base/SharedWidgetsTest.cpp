// The shared widgets: the popup presenter, the refresh controls' frames, the stretchy header and
// the inline-picture recogniser.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "base/CcTapGesture.h"
#include "base/PopupHelper.h"
#include "base/PullBigEffectView.h"
#include "base/TableRefreshFooter.h"
#include "base/TableRefreshHeader.h"
#include "base/UIScrollView+PullBig.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TouchDispatch.h"
#include "platform/ui/Window.h"
#include "support/Harness.h"

namespace {

using svc::RefreshState;

// Base fixture for the widget tests. popupWindows counts every application window that has no root
// view controller, so the main window that showMainWindow gives a root is never counted, while a
// popup window is.
class SharedWidgets : public testing_support::HarnessTest {
  protected:
    // The app's window, key and shown.
    std::shared_ptr<ui::Window> showMainWindow() {
        auto window = ui::make<ui::Window>();
        // The root view controller is what keeps this window out of popupWindows' count.
        window->setRootViewController(ui::make<ui::ViewController>());
        window->makeKeyAndVisible();
        return window;
    }
    // Windows on screen without a screen in them: popups.
    static size_t popupWindows() {
        size_t count = 0;
        for (const auto& window : ui::Application::shared().windows()) {
            count += window->rootViewController() ? 0 : 1;
        }
        return count;
    }
};

TEST_F(SharedWidgets, APopupSlidesUpOverADimmedWindowAndBackDown) {
    struct Case {
        ui::Size screen;
        ui::Rect frame;
        double shownY;
    };
    // shownY is the screen height less the view's height, so the view rests on the bottom edge:
    // 667 − 200 = 467 and 568 − 260 = 308. The x, width and height stay as given, and the y of 50
    // in the second case is dropped.
    const Case cases[] = {
        {{375, 667}, {0, 0, 375, 200}, 467},
        {{320, 568}, {10, 50, 300, 260}, 308},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen.height);
        // The screen size is set before any window is made, so the popup window's frame can be
        // compared with these bounds.
        ui::Screen::setSize(c.screen);
        auto main = showMainWindow();
        // The same shared presenter serves every case, so each pass has to end with its popup
        // fully dismissed before the next one starts.
        auto& popup = PopupHelper::sharedInstance();
        auto view = ui::make<ui::View>(c.frame);

        popup.showContentView(view);
        // No clock time has run yet: the window, its key status, the frame and the dim colour all
        // hold their end values as soon as showContentView returns.
        ASSERT_TRUE(popup.window());
        EXPECT_EQ(popup.contentView(), view);
        EXPECT_TRUE(popup.window()->isKeyWindow());
        EXPECT_EQ(popup.window()->frame(), ui::Screen::bounds());
        EXPECT_EQ(view->superview(), popup.window());
        // Where the animation ends: resting on the bottom edge over black at 0.6.
        EXPECT_EQ(view->frame(),
                  (ui::Rect{c.frame.x(), c.shownY, c.frame.width(), c.frame.height()}));
        EXPECT_EQ(popup.window()->backgroundColor(), ui::Color::black(0.6));
        EXPECT_EQ(popupWindows(), 1u);

        // Dismissal also sets its end values at once: the view moves to y = screen height, just
        // below the bottom edge, and the dimming clears.
        popup.dismissContentView();
        EXPECT_EQ(view->frame().y(), c.screen.height);
        EXPECT_EQ(popup.window()->backgroundColor(), ui::Color::clear());
        // The popup window survives 0.2 seconds of clock time and is gone by 0.3, which marks when
        // the slide-out ends.
        harness.runFor(0.2);
        EXPECT_EQ(popupWindows(), 1u);  // still sliding out
        harness.runFor(0.1);
        EXPECT_FALSE(popup.window());
        EXPECT_FALSE(popup.contentView());
        EXPECT_EQ(popupWindows(), 0u);
        // Once the popup window is released, the main window is key again.
        EXPECT_TRUE(main->isKeyWindow());
        EXPECT_EQ(view->superview(), nullptr);  // gone with its window
    }
}

TEST_F(SharedWidgets, OnlyOnePopupWindowShowsAndADismissalTakesOnlyItsOwn) {
    auto main = showMainWindow();
    auto& popup = PopupHelper::sharedInstance();
    auto first = ui::make<ui::View>(ui::Rect{0, 0, 375, 200});
    auto second = ui::make<ui::View>(ui::Rect{0, 0, 375, 300});

    popup.showContentView(first);
    // A second show reuses the one popup window: the first view is taken out and the second one
    // replaces it.
    popup.showContentView(second);
    EXPECT_EQ(popupWindows(), 1u);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(popup.contentView(), second);

    // Shown again while the last one slides out: the new popup stays.
    popup.dismissContentView();
    // After 0.1 seconds the slide-out of the earlier dismissal is still running. A show at this
    // point must not be removed when that earlier removal finishes, which the one-second run then
    // checks.
    harness.runFor(0.1);
    auto third = ui::make<ui::View>(ui::Rect{0, 0, 375, 100});
    popup.showContentView(third);
    harness.runFor(1);
    ASSERT_TRUE(popup.window());
    EXPECT_EQ(popup.contentView(), third);
    EXPECT_TRUE(popup.window()->isKeyWindow());
    EXPECT_EQ(popupWindows(), 1u);

    popup.dismissContentView();
    harness.runFor(1);
    EXPECT_EQ(popupWindows(), 0u);
    EXPECT_TRUE(main->isKeyWindow());
    // With nothing shown, a dismissal changes no window and does not take key status from the main
    // window.
    popup.dismissContentView();  // nothing shown: nothing happens
    harness.runFor(1);
    EXPECT_TRUE(main->isKeyWindow());
}

// Turns images into their names so that whole frame lists can be compared with frameNames.
std::vector<std::string> names(const std::vector<std::shared_ptr<ui::Image>>& images) {
    std::vector<std::string> out;
    for (const auto& image : images) {
        out.push_back(image->name());
    }
    return out;
}

// Both ends are included: frameNames(0, 47) gives 48 names and frameNames(1, 47) gives 47.
std::vector<std::string> frameNames(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) {
        out.push_back("loading@2x" + std::to_string(i));
    }
    return out;
}

TEST_F(SharedWidgets, TheRefreshControlsShowTheTurningChuckAndNoText) {
    auto header = ui::make<TableRefreshHeader>([] {});
    // Only the idle header includes frame 0; pulling and refreshing start at frame 1.
    EXPECT_EQ(names(header->images(RefreshState::Idle)), frameNames(0, 47));
    EXPECT_EQ(names(header->images(RefreshState::Pulling)), frameNames(1, 47));
    EXPECT_EQ(names(header->images(RefreshState::Refreshing)), frameNames(1, 47));
    EXPECT_TRUE(header->stateLabel()->isHidden());
    EXPECT_TRUE(header->lastUpdatedTimeLabel()->isHidden());

    auto footer = ui::make<TableRefreshFooter>([] {});
    // The footer has no idle or pulling pictures, only the refreshing ones.
    EXPECT_TRUE(footer->images(RefreshState::Idle).empty());
    EXPECT_TRUE(footer->images(RefreshState::Pulling).empty());
    EXPECT_EQ(names(footer->images(RefreshState::Refreshing)), frameNames(1, 47));
    EXPECT_TRUE(footer->stateLabel()->isHidden());
    EXPECT_TRUE(footer->refreshingTitleHidden());

    // The frames are drawn at build time: 32-point pictures, each turned from the last.
    ui::Image::clearNamedCache();
    std::shared_ptr<ui::Image> previous;
    for (const auto& frame : TableRefreshHeader::loadingFrames(0, 47)) {
        SCOPED_TRACE(frame->name());
        ASSERT_FALSE(frame->isPlaceholder());
        EXPECT_EQ(frame->size(), (ui::Size{32, 32}));
        if (previous) {
            // Each frame is compared with the one before it, so no two consecutive frames can be
            // identical.
            EXPECT_NE(frame->pixels(), previous->pixels());
        }
        previous = frame;
    }
}

TEST_F(SharedWidgets, TheRefreshHeaderRunsItsCallbackFromCodeAsFromAPull) {
    auto list = ui::make<ui::ScrollView>(ui::Rect{0, 0, 375, 600});
    list->setContentSize({375, 2000});
    int refreshes = 0;
    auto header = ui::make<TableRefreshHeader>([&refreshes] { ++refreshes; });
    // The header is attached to the scroll view, as a list with pull-to-refresh would have it.
    svc::setRefreshHeader(*list, header);
    // Starting from code runs the callback just once, and the gif view plays frames 1 to 47 until
    // endRefreshing returns the header to Idle.
    header->beginRefreshing();
    harness.runFor(1);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(header->gifView()->isAnimating());
    EXPECT_EQ(names(header->gifView()->animationImages()), frameNames(1, 47));
    header->endRefreshing();
    harness.runFor(1);
    EXPECT_EQ(header->state(), RefreshState::Idle);
}

// A personal centre's table with a 300-point header whose bottom background is the big view.
class PullBig : public SharedWidgets {
  protected:
    PullBig() {
        // The tall content lets offsets from −450 to 400 be set.
        table->setContentSize({375, 1200});
        header->addSubview(background);
        // setBigView turns this white to clear; the no-big-view test checks that it stays white.
        header->setBackgroundColor(ui::Color::white());
    }
    std::shared_ptr<PullBigEffectView> effect() const {
        // The effect view is expected as the table's first subview; the cast gives null when the
        // first subview is of another type.
        return std::dynamic_pointer_cast<PullBigEffectView>(table->subviews().front());
    }

    std::shared_ptr<ui::ScrollView> table = ui::make<ui::ScrollView>(ui::Rect{0, 0, 375, 667});
    std::shared_ptr<ui::View> header = ui::make<ui::View>(ui::Rect{0, 0, 375, 300});
    // The lower 200 points of the 300-point header is the part that stretches.
    std::shared_ptr<ui::View> background = ui::make<ui::View>(ui::Rect{0, 100, 375, 200});
};

TEST_F(PullBig, TheFirstLayoutShowsTheHeaderAndAPullStretchesTheBackground) {
    // The background moves into the new effect view, which goes in at index 0 with the header at
    // index 1, and the header's own colour becomes clear.
    setBigView(*table, background, header);
    // The inset is reset before the first layout, which then sets the top inset to the header's
    // height of 300 and scrolls to −300 so the header shows above the content.
    table->setContentInset({});
    ASSERT_TRUE(effect());
    EXPECT_EQ(table->subviews()[1], header);
    EXPECT_EQ(background->superview(), effect());
    EXPECT_EQ(header->backgroundColor(), ui::Color::clear());
    EXPECT_EQ(bigView(*table), background);
    EXPECT_EQ(headerView(*table), header);

    table->layoutIfNeeded();
    EXPECT_EQ(table->contentInset(), (ui::EdgeInsets{300, 0, 0, 0}));
    EXPECT_EQ(table->contentOffset(), (ui::Point{0, -300}));
    EXPECT_EQ(effect()->frame(), (ui::Rect{0, -300, 375, 300}));
    EXPECT_EQ(header->frame(), (ui::Rect{0, -300, 375, 300}));
    EXPECT_EQ(effect()->headerH(), 300);
    EXPECT_FALSE(effect()->isfirstLayoutSubviews());
    EXPECT_TRUE(effect()->transform().isIdentity());

    struct Case {
        double offsetY;
        ui::Transform transform;
    };
    // Each point pulled past −300 stretches the view: scale = (300 + extra) / 300 and ty = −extra
    // / 2. At −450 the extra is 150, giving 1.5 and −75; at −330 it is 30, giving 1.1 and −15.
    // Offsets of −300 and above leave the identity.
    const Case cases[] = {
        {-450, {1.5, 0, 0, 1.5, 0, -75}},  // 150 more: scaled by 1.5, moved up by 75
        {-330, {1.1, 0, 0, 1.1, 0, -15}},  {-300, ui::Transform::identity()},
        {-200, ui::Transform::identity()},  // scrolled up
        {400, ui::Transform::identity()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offsetY);
        table->setContentOffset({0, c.offsetY});
        const auto& t = effect()->transform();
        EXPECT_DOUBLE_EQ(t.a, c.transform.a);
        EXPECT_DOUBLE_EQ(t.d, c.transform.d);
        EXPECT_DOUBLE_EQ(t.ty, c.transform.ty);
        EXPECT_EQ(t.b, 0);
        EXPECT_EQ(t.c, 0);
        EXPECT_EQ(t.tx, 0);
    }
    // The first layout's values stay.
    header->setFrame({0, -300, 375, 400});
    table->setNeedsLayout();
    table->layoutIfNeeded();
    EXPECT_EQ(table->contentInset().top, 300);
}

TEST_F(PullBig, NoBigViewChangesNothingAndASecondSetReplacesTheFirst) {
    // A null big view adds no subview and leaves the header's colour and the table's bigView
    // unchanged.
    setBigView(*table, nullptr, header);
    EXPECT_TRUE(table->subviews().empty());
    EXPECT_EQ(header->backgroundColor(), ui::Color::white());
    EXPECT_FALSE(bigView(*table));

    setBigView(*table, background, header);
    auto otherHeader = ui::make<ui::View>(ui::Rect{0, 0, 375, 200});
    auto otherBackground = ui::make<ui::View>(ui::Rect{0, 0, 375, 200});
    // The second call takes the first background and header off the table, so only two subviews
    // remain.
    setBigView(*table, otherBackground, otherHeader);
    EXPECT_EQ(table->subviews().size(), 2u);
    EXPECT_EQ(background->superview(), nullptr);
    EXPECT_EQ(header->superview(), nullptr);
    table->layoutIfNeeded();
    // The inset now follows the second header's height of 200, so an offset of −300 is 100 past
    // it: (200 + 100) / 200 = 1.5.
    EXPECT_EQ(table->contentInset().top, 200);
    table->setContentOffset({0, -300});
    EXPECT_DOUBLE_EQ(effect()->transform().a, 1.5);
}

// The post body's cell: its content view holds a view that holds the body's text view, whose
// text carries inline pictures.
class InlinePictures : public SharedWidgets {
  protected:
    InlinePictures() {
        // The body is three characters, then the picture at character index 3, then five more
        // characters, so index 5 is plain text.
        ui::AttributedString body("看图:");
        auto attachment = std::make_shared<ui::TextAttachment>();
        attachment->image = picture;
        attachment->bounds = {0, 0, 100, 60};
        body.append(ui::AttributedString::withAttachment(attachment));
        body.append(ui::AttributedString("车刀的角度"));
        text->setAttributedText(body);
        text->setEditable(false);
        holder->addSubview(text);
        cell->contentView()->addSubview(holder);
        // The recogniser is on the cell, not on the text view, so taps reach it through the cell →
        // content view → holder → text view chain.
        cell->addGestureRecognizer(recogniser);
        window = ui::make<ui::Window>();
        window->addSubview(cell);
        window->makeKeyAndVisible();
        // Every image posted under kOpenBigImage is recorded in order, which lets the tests count
        // posts per touch.
        observation = core::NotificationCenter::defaultCenter().addObserver(
            CcTapGesture::kOpenBigImage, [this](const core::Notification& n) {
                posted.push_back(std::any_cast<std::shared_ptr<ui::Image>>(n.object));
            });
    }

    // A finger on the point of the text view (its own coordinates).
    void touch(ui::Point point) {
        // With nullptr the point is converted to window coordinates. The half second lets the tap
        // be recognised and its notification posted.
        ui::TouchDispatch::tap(text->convertPoint(point, nullptr));
        harness.runFor(0.5);
    }

    std::shared_ptr<ui::Image> picture = ui::Image::filled({100, 60}, ui::Color::gray());
    std::shared_ptr<ui::TableViewCell> cell =
        ui::make<ui::TableViewCell>(ui::TableViewCellStyle::Default, "body");
    std::shared_ptr<ui::View> holder = ui::make<ui::View>(ui::Rect{0, 0, 375, 300});
    std::shared_ptr<ui::TextView> text = ui::make<ui::TextView>(ui::Rect{0, 0, 375, 300});
    // Counts calls to the recogniser's action; these are separate from the image posts.
    int actions = 0;
    std::shared_ptr<CcTapGesture> recogniser =
        ui::make<CcTapGesture>([this](ui::GestureRecognizer&) { ++actions; });
    std::shared_ptr<ui::Window> window;
    std::vector<std::shared_ptr<ui::Image>> posted;
    core::ObserverToken observation;
};

TEST_F(InlinePictures, ATouchOnAPicturePostsItOnceAndPlainTextPostsNothing) {
    cell->setFrame({0, 0, 375, 300});
    // The picture is the fourth character: after the 8-point inset, 5 points of padding and
    // three wide characters of 12 points.
    const ui::Rect where = text->layout().rectForCharacter(3);
    const ui::EdgeInsets inset = text->textContainerInset();
    touch({where.midX() + inset.left, where.midY() + inset.top});
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], picture);
    // After a hit the recogniser also keeps the image it found.
    EXPECT_EQ(recogniser->cImages(), picture);
    EXPECT_EQ(actions, 1);  // a tap recognised as well

    const ui::Rect plain = text->layout().rectForCharacter(5);
    touch({plain.midX() + inset.left, plain.midY() + inset.top});
    touch({300, 250});  // past the end of the text
    EXPECT_EQ(posted.size(), 1u);

    // Touching the same picture again posts it again: each touch gives its own post.
    touch({where.midX() + inset.left, where.midY() + inset.top});
    EXPECT_EQ(posted.size(), 2u);
}

TEST_F(InlinePictures, ATouchOutsideTheTextViewPostsNothing) {
    cell->setFrame({0, 0, 375, 400});
    // The text view now starts 100 points down the cell, so the tap at (50, 50) in the cell lies
    // above it.
    text->setFrame({0, 100, 375, 200});
    ui::TouchDispatch::tap(cell->convertPoint({50, 50}, nullptr));
    harness.runFor(0.5);
    EXPECT_TRUE(posted.empty());
    // The text view moved within the cell: the picture is still found where it shows.
    const ui::Rect where = text->layout().rectForCharacter(3);
    const ui::EdgeInsets inset = text->textContainerInset();
    // touch converts from the text view's own coordinates, so the same character rect still lands
    // on the picture after the move.
    touch({where.midX() + inset.left, where.midY() + inset.top});
    EXPECT_EQ(posted.size(), 1u);
}

}  // namespace
