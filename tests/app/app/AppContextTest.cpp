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
#include "video/download/DownloadManager.h"

namespace {

class AppContextEnd : public testing_support::HarnessTest {
  protected:
    testing_support::FakeServer server;
};

TEST_F(AppContextEnd, ADownloadRunningWhenItsContextEndsStopsSilentlyAndStaysForTheNextLaunch) {
    // A chunk every 0.02 s, a progress report at most every 0.1 s: after a chunk that follows a
    // report, the next report waits on the run loop when the context ends.
    server.serveSlowly("/v/s.mp4", std::string(400'000, 'x'), 4'000, 0.02);
    const std::string url = server.url("/v/s.mp4");
    const auto file = *DownloadManager::cacheFilePath(url);
    const auto onDisk = [&file] {
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        return error ? 0 : size;
    };
    std::atomic<int> progressed{0};
    std::atomic<int> states{0};
    DownloadManager::sharedInstance().download(
        url, "12", core::Json("3"), "车外圆", "",
        [&progressed](double, const std::string&, const std::string&, const std::string&,
                      const std::string&) { ++progressed; },
        [&states](DownloadState) { ++states; });
    harness.clock().advance(1);  // the speed a report shows needs time to have passed
    ASSERT_TRUE(harness.runUntil([&] { return progressed.load() >= 1; }));
    const auto reported = onDisk();
    ASSERT_TRUE(harness.runUntil([&] { return onDisk() > reported; }));

    harness.relaunch();
    const int heardProgress = progressed.load();
    const int heardStates = states.load();
    const auto kept = onDisk();
    ASSERT_TRUE(harness.runUntilQuiet(server));
    // Nothing is reported once its context has ended.
    EXPECT_EQ(progressed.load(), heardProgress);
    EXPECT_EQ(states.load(), heardStates);
    EXPECT_EQ(onDisk(), kept);

    auto& next = DownloadManager::sharedInstance();
    EXPECT_EQ(next.taskState(url), DownloadManager::TaskState::None);
    EXPECT_DOUBLE_EQ(next.progress(url), static_cast<double>(kept) / 400'000);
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
