#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/media/DemoMovie.h"
#include "platform/media/MediaTestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TouchDispatch.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/FakeServer.h"
#include "support/Harness.h"
#include "video/CTPBrightnessView.h"
#include "video/CTPPlayerView.h"
#include "video/download/DownloadManager.h"

namespace video_test {

inline const media::DemoMovieParameters kFourSeconds{.width = 96, .height = 64, .seconds = 4.0};
inline const ui::Rect kPlayerFrame{0, 20, 375, 211};

// A player view at the top of a screen in a key window, with movies served by the fake server.
class PlayerFixture : public testing_support::HarnessTest {
  protected:
    PlayerFixture() {
        DownloadManager::sharedInstance().reset();
        CTPBrightnessView::sharedBrightnessView()->setAlpha(0);
        screen = ui::make<ui::ViewController>();
        window = ui::make<ui::Window>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        player = ui::make<CTPPlayerView>(kPlayerFrame);
        screen->view()->addSubview(player);
    }
    ~PlayerFixture() override {
        player.reset();
        screen.reset();
        window.reset();
        harness.runFor(1);
        DownloadManager::sharedInstance().reset();
    }

    // A demo movie served at `path`; its address.
    std::string serve(const std::string& path,
                      const media::DemoMovieParameters& demo = kFourSeconds) {
        server.serveBytes(path, media_testing::demoMovieBytes(demo), "video/mp4");
        return server.url(path);
    }
    // Hands the address over and builds the player, as the detail screen does.
    void start(const std::string& url) {
        player->setVideoURL(url);
        player->autoPlayTheVideo();
    }
    bool ready() {
        return harness.runUntil([&] {
            return player->playerItem() &&
                   player->playerItem()->status() != media::PlayerItemStatus::Unknown;
        }) && player->playerItem()->status() == media::PlayerItemStatus::ReadyToPlay;
    }
    // The whole movie read, so that virtual time may run through it.
    bool fullyLoaded() {
        return harness.runUntil([&] {
            const auto& item = player->playerItem();
            if (!item || !item->duration()) {
                return false;
            }
            const auto ranges = item->loadedTimeRanges();
            return !ranges.empty() && ranges.back().end() >= *item->duration() - 1e-9;
        });
    }
    bool startedAndLoaded(const std::string& url) {
        start(url);
        return ready() && fullyLoaded();
    }
    double position() const { return player->player() ? player->player()->currentTime() : -1; }
    const CTPPlayerControllerView& overlay() const { return *player->controllerView(); }
    // A finger on a point of the player, in its own coordinates.
    ui::Point at(double x, double y) const { return player->convertPoint({x, y}, nullptr); }
    // A tap, then long enough that the next one is no double tap.
    void tapAt(ui::Point point) {
        ui::TouchDispatch::tap(point);
        harness.runFor(kBetweenTaps);
    }
    void tap(const std::shared_ptr<ui::View>& view) {
        tapAt(view->convertPoint(view->bounds().center(), nullptr));
    }
    static constexpr double kBetweenTaps = ui::TapGestureRecognizer::kMaximumTapInterval + 0.05;

    testing_support::FakeServer server;
    std::shared_ptr<ui::ViewController> screen;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CTPPlayerView> player;
};

}  // namespace video_test
