// The app context's end: what its services started stops with it and touches nothing of the next
// context (a relaunch).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "base/PopupHelper.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/FakeServer.h"
#include "support/Harness.h"
#include "video/DownloadManager.h"

namespace {

class AppContextEnd : public testing_support::HarnessTest {
  protected:
    testing_support::FakeServer server;
};

TEST_F(AppContextEnd, ADownloadRunningWhenItsContextEndsStopsSilentlyAndStaysForTheNextLaunch) {
    server.serveStalling("/v/s.mp4", std::string(400'000, 'x'), 120'000);
    const std::string url = server.url("/v/s.mp4");
    const auto file = *DownloadManager::cacheFilePath(url);
    std::atomic<int> reports{0};
    DownloadManager::sharedInstance().download(
        url, "12", core::Json("3"), "车外圆", "",
        [&reports](double, const std::string&, const std::string&, const std::string&,
                   const std::string&) { ++reports; },
        [&reports](int) { ++reports; });
    ASSERT_TRUE(server.waitForHeld(1));
    ASSERT_TRUE(harness.runUntil([&] {
        std::error_code error;
        return std::filesystem::file_size(file, error) == 120'000;
    }));

    harness.relaunch();
    const int heard = reports.load();
    server.releaseHeld();
    harness.runUntil([] { return false; }, 0.3);  // a progress report would have come by now
    EXPECT_EQ(reports.load(), heard);

    auto& next = DownloadManager::sharedInstance();
    EXPECT_EQ(next.taskState(url), DownloadManager::TaskState::None);
    EXPECT_EQ(std::filesystem::file_size(file), 120'000u);
    EXPECT_DOUBLE_EQ(next.progress(url), 0.3);
}

TEST_F(AppContextEnd, APopupSlidingOutWhenItsContextEndsLeavesTheNextOnesPopupAlone) {
    auto main = ui::make<ui::Window>();
    main->setRootViewController(ui::make<ui::ViewController>());
    main->makeKeyAndVisible();
    PopupHelper::sharedInstance().showContentView(ui::make<ui::View>(ui::Rect{0, 0, 375, 200}));
    PopupHelper::sharedInstance().dismissContentView();

    harness.relaunch();
    auto& popup = PopupHelper::sharedInstance();
    auto view = ui::make<ui::View>(ui::Rect{0, 0, 375, 300});
    popup.showContentView(view);
    harness.runFor(1);
    EXPECT_EQ(popup.contentView(), view);
    ASSERT_TRUE(popup.window());
    EXPECT_TRUE(popup.window()->isKeyWindow());
    EXPECT_EQ(view->superview(), popup.window());
}

}  // namespace
