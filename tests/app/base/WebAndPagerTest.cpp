// The web screen against a server of its own, and the picture pager.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/base/ShellScreens.h"
#include "base/BasisWebViewController.h"
#include "base/LodingHUD.h"
#include "base/LookBigImageViewController.h"
#include "platform/driver/Driver.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ImageView.h"
#include "support/FakeServer.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using testing_support::FakeReply;
using testing_support::FakeServer;

// Fixture that shows a navigation container rooted at a plain screen, so each test can push a web
// screen onto it and pop back to `base`. `server` serves the pages the tests ask for, and `person`
// drives the screen as a user would.
class WebScreen : public shell_test::ShellScreens {
  protected:
    // The half second lets the root finish appearing before a test pushes anything, so overlay
    // counts start from a settled window.
    WebScreen() {
        base = ui::make<BasisViewController>();
        navigation = ui::make<ui::NavigationController>(base);
        show(navigation);
        harness.runFor(0.5);
    }

    // Pushes a web screen for `url` with an animated push and returns it without waiting. Callers
    // run the harness themselves, which lets the tests see the overlay while the load is still
    // going. The default title is the one the first test expects in the navigation bar.
    std::shared_ptr<BasisWebViewController> open(const std::string& url,
                                                 const std::string& title = "用户协议") {
        auto web = ui::make<BasisWebViewController>();
        web->setWebURL(url);
        web->setWebTitle(title);
        navigation->pushViewController(web, true);
        return web;
    }
    // The loading overlays on the window.
    size_t overlays() const {
        size_t count = 0;
        for (const auto& view : window->subviews()) {
            // Every LodingHUD among the window's direct subviews counts, hidden or not, so 0 means
            // each overlay was removed from the window.
            count += std::dynamic_pointer_cast<LodingHUD>(view) ? 1 : 0;
        }
        return count;
    }
    // True when runUntil sees the web view stop loading; a failed load counts as loaded too, which
    // AFailedLoadLeavesNoOverlay relies on.
    bool loaded(const BasisWebViewController& web) {
        return harness.runUntil([&web] { return !web.basisWeb()->isLoading(); });
    }

    FakeServer server;
    std::shared_ptr<BasisViewController> base;
    std::shared_ptr<ui::NavigationController> navigation;
    driver::Driver person;
};

// The page's own <title> differs from the caller's title, so the navigation bar check shows that
// the caller's title wins. The overlay outlasts the load: it is still there 0.9 s after loading
// ends and gone 0.7 s later.
TEST_F(WebScreen, ShowsThePageUnderTheCallersTitleAndTheOverlayGoesASecondAfterIt) {
    server.serveBytes("/ds/123/zcsm.html",
                      "<html><head><title>协议</title></head><body>使用条款</body></html>",
                      "text/html");
    auto web = open(server.url("/ds/123/zcsm.html"));
    // Half a second into the load, exactly one overlay is expected on the window.
    harness.runFor(0.5);
    EXPECT_EQ(overlays(), 1u);
    ASSERT_TRUE(loaded(*web));
    EXPECT_TRUE(person.expect("nav \"用户协议\""));
    EXPECT_EQ(web->basisWeb()->visibleText(), "使用条款");

    // 0.9 s after the load ended the overlay is still there, so finishing the load does not by
    // itself remove it.
    harness.runFor(0.9);
    EXPECT_EQ(overlays(), 1u);
    harness.runFor(0.7);  // the second is over, and the fade
    EXPECT_EQ(overlays(), 0u);

    // back() pops the web screen, which leaves the root on top.
    ASSERT_TRUE(person.back());
    EXPECT_EQ(navigation->topViewController(), base);
}

// The path has a blank and Chinese characters. The server records it unescaped, while the web
// view's request holds the percent-escaped URL, so the screen escapes the address before loading
// it.
TEST_F(WebScreen, AnAddressWithBlanksAndChineseLoadsEscaped) {
    server.serveBytes("/books/车工 手册.html", "<p>第一章</p>", "text/html");
    auto web = open(server.url("/books/车工 手册.html"), "车工手册");
    ASSERT_TRUE(loaded(*web));
    EXPECT_EQ(web->basisWeb()->visibleText(), "第一章");
    EXPECT_EQ(server.lastRequest().path, "/books/车工 手册.html");
    EXPECT_EQ(web->basisWeb()->request(),
              server.url("/books/%E8%BD%A6%E5%B7%A5%20%E6%89%8B%E5%86%8C.html"));
}

// Nothing is served at this path, so the load fails; it still ends, the overlay goes within 0.6 s,
// and no alert is shown for the failure.
TEST_F(WebScreen, AFailedLoadLeavesNoOverlay) {
    auto web = open(server.url("/missing.html"));  // 404
    ASSERT_TRUE(loaded(*web));
    harness.runFor(0.6);
    EXPECT_EQ(overlays(), 0u);
    EXPECT_TRUE(ui::Application::shared().alerts().empty());
}

// Each address that is not http or https, including the empty one, must leave the web view idle
// with an empty request and no overlay. Popping without animation and running half a second keeps
// each pass apart from the one before.
TEST_F(WebScreen, OnlyHttpAndHttpsAreLoaded) {
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "ftp://127.0.0.1/x",
                                "tel:13912345678", ""}) {
        SCOPED_TRACE(address);
        auto web = open(address);
        harness.runFor(0.5);
        EXPECT_FALSE(web->basisWeb()->isLoading());
        EXPECT_EQ(web->basisWeb()->request(), "");
        EXPECT_EQ(overlays(), 0u);
        navigation->popViewController(false);
        harness.runFor(0.5);
    }
    // Waiting for the server to go quiet before counting means a late request would still be seen;
    // the count must stay zero. The uppercase HTTPS shows that the scheme check ignores case.
    ASSERT_TRUE(harness.runUntilQuiet(server));
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(BasisWebViewController::isWebAddress("HTTPS://example.org"));
}

// The reply for /slow.html is held, so the page is still loading when the root is replaced. The
// web screen must still be freed and its overlay taken away, although its load never ended.
TEST_F(WebScreen, LeavingWhileThePageLoadsTakesTheOverlayAway) {
    server.setReply("/slow.html", FakeReply::raw("<p>late</p>").held());
    std::weak_ptr<BasisWebViewController> weak;
    {
        // Scoping `web` to this block ends the test's own strong reference, so only the navigation
        // stack keeps the web screen alive afterwards.
        auto web = open(server.url("/slow.html"));
        weak = web;
        ASSERT_TRUE(server.waitForHeld(1));
    }
    // A forced sign-out replaces the whole root.
    window->setRootViewController(ui::make<BasisViewController>());
    // The fixture's references to the old container and root are dropped too; otherwise they would
    // keep the pushed web screen alive and `weak` could not expire.
    navigation.reset();
    base.reset();
    harness.runFor(1);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(overlays(), 0u);
    // Released only after the checks, so the held reply cannot end the load earlier.
    server.releaseHeld();
}

// Fixture that shows a plain screen and makes three 30 x 20 pictures that differ only in red (0,
// 40, 80). The pager tests present these as pages, either as pictures or by address.
class Pager : public shell_test::ShellScreens {
  protected:
    Pager() {
        screen = ui::make<BasisViewController>();
        show(screen);
        for (int i = 0; i < 3; ++i) {
            pictures.push_back(ui::Image::filled({30, 20}, ui::Color::rgb(40 * i, 0, 0)));
        }
    }

    // Presents a pager on `screen` with a cross-dissolve and gives it a second to finish. `index`
    // is the zero-based page to open on, as "3/3" for index 2 shows.
    std::shared_ptr<LookBigImageViewController> present(std::vector<BigImageElement> elements,
                                                        long index) {
        auto pager = ui::make<LookBigImageViewController>();
        pager->setImgURLArray(std::move(elements));
        pager->setIndex(index);
        pager->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
        EXPECT_TRUE(screen->presentViewController(pager, true));
        harness.runFor(1);
        return pager;
    }
    // Pages are image views tagged from 1001 upward, one per element in order, so zero-based page
    // n has tag 1001 + n.
    std::shared_ptr<ui::ImageView> page(const LookBigImageViewController& pager, int tag) {
        return std::dynamic_pointer_cast<ui::ImageView>(pager.basisView()->viewWithTag(tag));
    }

    std::shared_ptr<BasisViewController> screen;
    std::vector<std::shared_ptr<ui::Image>> pictures;
    driver::Driver person;
};

// On the 375 x 667 screen, three pages make content 3 x 375 = 1125 wide, and index 2 opens at
// offset 2 x 375 = 750. The label reads index + 1 over the count, and each swipe right goes back
// one page, ending at offset 0 on "1/3".
TEST_F(Pager, OpensOnTheGivenPageAndTheLabelFollowsEachSwipe) {
    auto pager = present({pictures[0], pictures[1], pictures[2]}, 2);
    EXPECT_EQ(pager->indexLabel()->text(), "3/3");
    EXPECT_EQ(pager->basisView()->contentOffset().x, 750);
    EXPECT_EQ(pager->basisView()->contentSize(), (ui::Size{1125, 667}));
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
    EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::StatusBarStyle::LightContent);
    for (int i = 0; i < 3; ++i) {
        auto view = page(*pager, 1001 + i);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->image(), pictures[i]);
        EXPECT_EQ(view->frame(), (ui::Rect{375.0 * i, 0, 375, 667}));
        EXPECT_EQ(view->contentMode(), ui::ContentMode::AspectFit);
    }
    EXPECT_TRUE(person.expect("label \"3/3\""));
    EXPECT_TRUE(person.expect("button \"保存\""));
    EXPECT_TRUE(person.expect("<whiterCancel>"));

    ASSERT_TRUE(person.swipe(driver::SwipeDirection::Right));
    EXPECT_EQ(pager->indexLabel()->text(), "2/3");
    ASSERT_TRUE(person.swipe(driver::SwipeDirection::Right));
    EXPECT_EQ(pager->indexLabel()->text(), "1/3");
    EXPECT_EQ(pager->basisView()->contentOffset().x, 0);
}

// Turned to landscape, each page is 667 wide: content is 3 x 667 = 2001, index 1 sits at offset
// 667, and tag 1003 starts at 2 x 667 = 1334. The shown page survives both turns, and back in
// portrait index 1 is again at 375.
TEST_F(Pager, TurnedItKeepsItsPageAndPagesByTheNewWidth) {
    auto pager = present({pictures[0], pictures[1], pictures[2]}, 1);
    ASSERT_TRUE(person.execute("turn landscape-left"));
    harness.runFor(1);
    ASSERT_EQ(ui::Screen::size(), (ui::Size{667, 375}));
    EXPECT_EQ(pager->basisView()->frame(), (ui::Rect{0, 0, 667, 375}));
    EXPECT_EQ(pager->basisView()->contentSize(), (ui::Size{2001, 375}));
    EXPECT_EQ(pager->basisView()->contentOffset().x, 667);
    EXPECT_EQ(page(*pager, 1003)->frame(), (ui::Rect{1334, 0, 667, 375}));
    EXPECT_TRUE(person.expect("label \"2/3\""));

    ASSERT_TRUE(person.swipe(driver::SwipeDirection::Left));
    EXPECT_EQ(pager->indexLabel()->text(), "3/3");
    ASSERT_TRUE(person.swipe(driver::SwipeDirection::Right));
    EXPECT_EQ(pager->indexLabel()->text(), "2/3");
    // Saving on "2/3" after the turn stores the second picture, so the save follows the page the
    // label shows; "确认" closes the result alert.
    ASSERT_TRUE(person.tap("保存"));
    ASSERT_EQ(svc::PhotoAlbum::shared().savedImages().size(), 1u);
    EXPECT_EQ(svc::PhotoAlbum::shared().savedImages()[0], pictures[1]);
    ASSERT_TRUE(person.tap("确认"));

    ASSERT_TRUE(person.execute("turn portrait"));
    harness.runFor(1);
    EXPECT_EQ(pager->basisView()->contentOffset().x, 375);
    EXPECT_EQ(pager->indexLabel()->text(), "2/3");
    // The buttons stay at the top corners.
    EXPECT_EQ(pager->indexLabel()->frame().midX(), 187.5);
}

// The save stores the image of the page shown (tag 1002 after one left swipe) and reports with an
// alert titled "图片已保存到相册!" and no message. When the album fails, the alert carries the album's
// error as its message and nothing more is stored.
TEST_F(Pager, SavesTheShownPageAndSaysHowItWent) {
    auto pager = present({pictures[0], pictures[1], pictures[2]}, 0);
    EXPECT_EQ(pager->indexLabel()->text(), "1/3");
    ASSERT_TRUE(person.swipe(driver::SwipeDirection::Left));
    ASSERT_EQ(pager->indexLabel()->text(), "2/3");

    ASSERT_TRUE(person.tap("保存"));
    ASSERT_EQ(svc::PhotoAlbum::shared().savedImages().size(), 1u);
    EXPECT_EQ(svc::PhotoAlbum::shared().savedImages()[0], page(*pager, 1002)->image());
    auto alerts = ui::Application::shared().alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "图片已保存到相册!");
    EXPECT_FALSE(alerts[0]->message());
    ASSERT_TRUE(person.tap("确认"));

    // From here on the album fails with this text, which must come back as the alert's message.
    svc::PhotoAlbum::shared().setFailure("The album is full.");
    ASSERT_TRUE(person.tap("保存"));
    alerts = ui::Application::shared().alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "保存失败");
    EXPECT_EQ(alerts[0]->message(), "The album is full.");
    EXPECT_EQ(alerts[0]->actions()[0]->title(), "确认");
    EXPECT_EQ(svc::PhotoAlbum::shared().savedImages().size(), 1u);
}

// The first page's picture is held by the server, so saving on page 1 stores nothing and shows no
// alert. The second page loads from an address with a blank and decodes to the same pixels as the
// picture served.
TEST_F(Pager, LoadsAddressesAndSavesNothingBeforeThePictureArrives) {
    FakeServer server;
    const auto png = pictures[1]->pngData();
    server.serveBytes("/pics/a b.png", std::string(png.begin(), png.end()), "image/png");
    server.setReply("/pics/slow.png", FakeReply::raw("", "image/png").held());
    auto pager = present({server.url("/pics/slow.png"), server.url("/pics/a b.png")}, 0);
    ASSERT_TRUE(server.waitForHeld(1));

    ASSERT_TRUE(person.tap("保存"));  // page 1 is still black
    EXPECT_TRUE(svc::PhotoAlbum::shared().savedImages().empty());
    EXPECT_TRUE(ui::Application::shared().alerts().empty());

    ASSERT_TRUE(harness.runUntil([&] { return page(*pager, 1002)->image() != nullptr; }));
    EXPECT_EQ(page(*pager, 1002)->image()->pixels(), pictures[1]->pixels());
    // The held page is still empty when checked; releasing the reply only afterwards keeps it that
    // way.
    EXPECT_FALSE(page(*pager, 1001)->image());
    server.releaseHeld();
}

// A picture larger than the screen is shown decoded for the screen and saved whole.
TEST_F(Pager, ShowsALargePictureForTheScreenAndSavesItWhole) {
    // The 2000 x 3000 picture is shown with fewer pixels than it has, yet its point size stays
    // 2000 x 3000 to within one pixel at the shown image's scale. The save is awaited through its
    // alert and stores the full 2000 x 3000 pixels.
    FakeServer server;
    const auto png = ui::Image::filled({2000, 3000}, ui::Color::rgb(10, 90, 200))->pngData();
    server.serveBytes("/pics/large.png", std::string(png.begin(), png.end()), "image/png");
    auto pager = present({server.url("/pics/large.png")}, 0);
    ASSERT_TRUE(harness.runUntil([&] { return page(*pager, 1001)->image() != nullptr; }));
    const auto shown = page(*pager, 1001)->image();
    EXPECT_LT(shown->pixelHeight(), 3000);
    // Its size in points, as near as whole pixels tell.
    EXPECT_NEAR(shown->size().width, 2000, 1 / shown->scale());
    EXPECT_NEAR(shown->size().height, 3000, 1 / shown->scale());

    ASSERT_TRUE(person.tap("保存"));
    ASSERT_TRUE(harness.runUntil([] { return !ui::Application::shared().alerts().empty(); }));
    ASSERT_EQ(svc::PhotoAlbum::shared().savedImages().size(), 1u);
    EXPECT_EQ(svc::PhotoAlbum::shared().savedImages()[0]->pixelWidth(), 2000);
    EXPECT_EQ(svc::PhotoAlbum::shared().savedImages()[0]->pixelHeight(), 3000);
}

// Each pass presents a one-page pager and closes it one way: the "whiterCancel" button, a tap on
// the paging view, or the driver's back. The pager must then be dismissed and freed, which `weak`
// checks.
TEST_F(Pager, ATapOnAPictureTheCloseButtonOrBackClosesIt) {
    for (const char* target : {"whiterCancel", "picture", "back"}) {
        SCOPED_TRACE(target);
        std::weak_ptr<LookBigImageViewController> weak = present({pictures[0]}, 0);
        EXPECT_EQ(weak.lock()->indexLabel()->text(), "1/1");
        if (std::string(target) == "picture") {
            tap(weak.lock()->basisView());
        } else if (std::string(target) == "back") {
            const auto back = person.back();
            // On failure, the driver's message explains why back did not work.
            ASSERT_TRUE(back) << back.message;
        } else {
            ASSERT_TRUE(person.tap(target));
        }
        harness.runFor(1);
        EXPECT_FALSE(screen->presentedViewController());
        EXPECT_TRUE(weak.expired());
    }
}

}  // namespace
