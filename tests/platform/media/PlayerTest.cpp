// The player against real movies, local and served over HTTP by the fake server, on the manual
// clock: the position moves only as a test lets time pass.
#include "platform/media/Player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "MediaTestSupport.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "support/FakeServer.h"
#include "support/Harness.h"
#include "support/HostileServer.h"

using media::DemoFormat;
using media::DemoMovieParameters;
using media::Player;
using media::PlayerItem;
using media::PlayerItemKey;
using media::PlayerItemStatus;
using media::TimeRange;
using testing_support::FakeReply;
using testing_support::FakeServer;

namespace {

const DemoMovieParameters kShort{.width = 160, .height = 96, .seconds = 4.0};
// Long enough that the reader stops at its read-ahead limit.
const DemoMovieParameters kLong{.width = 64, .height = 48, .seconds = 60.0, .frameRate = 5};

// What one item tells its observers, as it happens.
struct Watcher {
    explicit Watcher(const std::shared_ptr<PlayerItem>& item) {
        for (auto key :
             {PlayerItemKey::Status, PlayerItemKey::LoadedTimeRanges,
              PlayerItemKey::PlaybackBufferEmpty, PlayerItemKey::PlaybackLikelyToKeepUp}) {
            tokens.push_back(item->addObserver(key, [this, key](PlayerItem& changed) {
                onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
                switch (key) {
                    case PlayerItemKey::Status:
                        statuses.push_back(changed.status());
                        break;
                    case PlayerItemKey::LoadedTimeRanges: {
                        const auto ranges = changed.loadedTimeRanges();
                        loadedEnds.push_back(ranges.empty() ? -1 : ranges[0].end());
                        break;
                    }
                    case PlayerItemKey::PlaybackBufferEmpty:
                        bufferEmpty.push_back(changed.playbackBufferEmpty());
                        break;
                    case PlayerItemKey::PlaybackLikelyToKeepUp:
                        likely.push_back(changed.playbackLikelyToKeepUp());
                        break;
                }
            }));
        }
        ends = core::NotificationCenter::defaultCenter().addObserver(
            media::kPlayerItemDidPlayToEndTimeNotification,
            [this](const core::Notification&) { endTimes.push_back(core::Clock::shared()->now()); },
            item.get());
    }

    std::thread::id mainThread = std::this_thread::get_id();
    bool onMainThread = true;
    std::vector<PlayerItemStatus> statuses;
    std::vector<double> loadedEnds;
    std::vector<bool> bufferEmpty;
    std::vector<bool> likely;
    std::vector<double> endTimes;
    std::vector<core::ObserverToken> tokens;
    core::ObserverToken ends;
};

double loadedEnd(const PlayerItem& item) {
    const auto ranges = item.loadedTimeRanges();
    return ranges.empty() ? -1 : ranges.back().end();
}

class PlayerTest : public testing_support::HarnessTest {
  protected:
    // A demo movie served at `path`; its address.
    std::string serve(const std::string& path, const DemoMovieParameters& demo) {
        server.serveBytes(path, media_testing::demoMovieBytes(demo), "video/mp4");
        return server.url(path);
    }
    // A demo movie written into the home; its path.
    std::string local(const std::string& name, const DemoMovieParameters& demo) {
        const auto path = harness.home() / name;
        std::ofstream(path, std::ios::binary) << media_testing::demoMovieBytes(demo);
        return path.string();
    }
    bool runUntil(const std::function<bool()>& done, double realSeconds = 10) {
        return harness.runUntil(done, realSeconds);
    }
    bool ready(const PlayerItem& item) {
        return runUntil([&] { return item.status() != PlayerItemStatus::Unknown; }) &&
               item.status() == PlayerItemStatus::ReadyToPlay;
    }
    bool keepingUp(const PlayerItem& item) {
        return runUntil([&] { return item.playbackLikelyToKeepUp(); });
    }
    // Virtual time outruns the reader: a test that plays through lets it read the whole movie
    // first.
    bool fullyLoaded(const PlayerItem& item) {
        return runUntil(
            [&] { return item.duration() && loadedEnd(item) >= *item.duration() - 1e-9; });
    }
    // Lets real time pass on the main loop, for what should not happen.
    void idle(double seconds) {
        harness.runUntil([] { return false; }, seconds);
    }

    FakeServer server;
};

TEST_F(PlayerTest, BecomesReadyWithTheRealDurationFromHttpAndLocalFiles) {
    const std::string path = local("clip one.mp4", kShort);
    const std::string addresses[] = {
        serve("/videos/a.mp4", kShort),
        serve("/videos/a.mkv",
              {.width = 160, .height = 96, .seconds = 2.5, .format = DemoFormat::Matroska}),
        path,
        "file://" + harness.home().string() + "/clip%20one.mp4",
    };
    const double durations[] = {4.0, 2.5, 4.0, 4.0};
    for (size_t i = 0; i < std::size(addresses); ++i) {
        SCOPED_TRACE(addresses[i]);
        const auto item = PlayerItem::create(addresses[i]);
        Watcher watcher(item);
        const size_t requests = server.requestCount();
        ASSERT_TRUE(harness.runUntilQuiet(server));
        EXPECT_EQ(server.requestCount(), requests) << "nothing is loaded before a player takes it";
        EXPECT_EQ(item->status(), PlayerItemStatus::Unknown);

        Player player(item);
        EXPECT_EQ(item->status(), PlayerItemStatus::Unknown) << "told later, on the run loop";
        ASSERT_TRUE(ready(*item)) << item->error();
        ASSERT_TRUE(item->duration());
        EXPECT_NEAR(*item->duration(), durations[i], 0.05);
        EXPECT_EQ(watcher.statuses, std::vector{PlayerItemStatus::ReadyToPlay});
        ASSERT_TRUE(keepingUp(*item));
        EXPECT_FALSE(item->playbackBufferEmpty());
        EXPECT_TRUE(watcher.onMainThread);
        EXPECT_EQ(player.currentTime(), 0);
    }
}

TEST_F(PlayerTest, FailsForWhatItCannotPlay) {
    FakeServer tls(FakeServer::SelfSignedTls{});
    tls.serveBytes("/a.mp4", media_testing::demoMovieBytes(kShort));
    server.serveBytes("/notes.txt", "these are not pictures", "text/plain");
    const std::string addresses[] = {
        server.url("/missing.mp4"),                 // 404
        server.url("/notes.txt"),                   // not a movie
        tls.url("/a.mp4"),                          // a certificate nobody trusts
        "http://127.0.0.1:1/a.mp4",                 // nobody listening
        (harness.home() / "missing.mp4").string(),  // no such file
        "ftp://127.0.0.1/a.mp4",                    // not a protocol the player speaks
    };
    for (const auto& address : addresses) {
        SCOPED_TRACE(address);
        const auto item = PlayerItem::create(address);
        Watcher watcher(item);
        Player player(item);
        player.play();
        // The cut movie is ready first, and fails when its data ends before the movie does.
        ASSERT_TRUE(runUntil([&] { return item->status() == PlayerItemStatus::Failed; }));
        EXPECT_FALSE(item->error().empty());
        EXPECT_EQ(watcher.statuses.back(), PlayerItemStatus::Failed);
        EXPECT_EQ(player.playback(), Player::Playback::Failed);

        std::optional<bool> sought;
        player.seekToTime(1, [&](bool finished) { sought = finished; });
        ASSERT_TRUE(runUntil([&] { return sought.has_value(); }));
        EXPECT_FALSE(*sought);
        harness.runFor(5);
        EXPECT_LT(player.currentTime(), 2.5) << item->error();
        EXPECT_TRUE(watcher.endTimes.empty());
    }
}

// Opening a movie is work a person waits for, up to the moment it can play on: settling after a
// play never leaves it buffering at its start, over HTTP or from a file, nor busy once it plays.
TEST_F(PlayerTest, OpeningKeepsTheAppBusyUntilTheMovieCanPlayOn) {
    for (const auto& address : {serve("/videos/a.mp4", kShort), local("a.mp4", kShort)}) {
        SCOPED_TRACE(address);
        const auto item = PlayerItem::create(address);
        Player player(item);
        player.play();
        EXPECT_FALSE(core::RunLoop::main().isIdle());
        ASSERT_TRUE(harness.runUntilIdle());
        EXPECT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
        EXPECT_TRUE(item->playbackLikelyToKeepUp());
        EXPECT_EQ(player.playback(), Player::Playback::Playing);
    }
}

TEST_F(PlayerTest, ThePositionFollowsTheClockAtThePlayersRate) {
    // Held before its first byte, so that the time it lets pass is certainly spent waiting.
    server.serveStalling("/held.mp4", media_testing::demoMovieBytes(kShort), 0);
    const auto item = PlayerItem::create(server.url("/held.mp4"));
    Player player(item);
    player.play();
    ASSERT_TRUE(server.waitForHeld(1));
    harness.runFor(1);
    EXPECT_EQ(player.currentTime(), 0) << "waits until enough is loaded";
    EXPECT_EQ(player.playback(), Player::Playback::Waiting);
    server.releaseHeld();
    ASSERT_TRUE(ready(*item));
    ASSERT_TRUE(fullyLoaded(*item));
    harness.runFor(0);
    EXPECT_EQ(player.playback(), Player::Playback::Playing);

    const double start = harness.clock().now();
    harness.runFor(1.5);
    EXPECT_NEAR(player.currentTime(), 1.5, 1e-9);
    harness.clock().advance(0.25);  // read between run-loop turns too
    EXPECT_NEAR(item->currentTime(), 1.75, 1e-9);
    player.pause();
    EXPECT_EQ(player.rate(), 0);
    EXPECT_EQ(player.playback(), Player::Playback::Paused);
    harness.runFor(1);
    EXPECT_NEAR(player.currentTime(), 1.75, 1e-9);
    player.setRate(2);
    harness.runFor(0.5);
    EXPECT_NEAR(player.currentTime(), 2.75, 1e-9);
    EXPECT_NEAR(harness.clock().now() - start, 3.25, 1e-9);

    // Another player takes the item over: this one has no item any more.
    Player other(item);
    EXPECT_EQ(player.currentItem(), nullptr);
    EXPECT_EQ(other.currentItem(), item);
    EXPECT_EQ(player.currentTime(), 0);
    harness.runFor(0.5);
    EXPECT_NEAR(item->currentTime(), 2.75, 1e-9) << "the new player starts paused";
}

TEST_F(PlayerTest, LoadedRangesGrowFromWhatWasReadAndStayWithinTheReadAhead) {
    const auto item = PlayerItem::create(serve("/long.mp4", kLong));
    Watcher watcher(item);
    Player player(item);
    ASSERT_TRUE(ready(*item));
    ASSERT_TRUE(runUntil([&] { return loadedEnd(*item) >= PlayerItem::kReadAheadSeconds; }));
    idle(0.3);
    const auto ranges = item->loadedTimeRanges();
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_NEAR(ranges[0].start, 0, 0.05);
    EXPECT_LE(ranges[0].end(), PlayerItem::kReadAheadSeconds + 1) << "reads no further ahead";
    ASSERT_FALSE(watcher.loadedEnds.empty());
    const size_t told = watcher.loadedEnds.size();

    player.play();
    harness.runFor(10);
    EXPECT_NEAR(player.currentTime(), 10, 1e-9);
    ASSERT_TRUE(runUntil([&] { return loadedEnd(*item) >= 10 + PlayerItem::kReadAheadSeconds; }));
    idle(0.3);
    EXPECT_LE(loadedEnd(*item), 10 + PlayerItem::kReadAheadSeconds + 1);
    EXPECT_GT(watcher.loadedEnds.size(), told);
    EXPECT_TRUE(std::is_sorted(watcher.loadedEnds.begin(), watcher.loadedEnds.end()));
    EXPECT_FALSE(item->playbackBufferEmpty());
    EXPECT_TRUE(watcher.onMainThread);
}

TEST_F(PlayerTest, SeeksExactlyToTheAskedTimeInsideAndOutsideWhatIsLoaded) {
    const auto item = PlayerItem::create(serve("/long.mp4", kLong));
    Watcher watcher(item);
    Player player(item);
    ASSERT_TRUE(ready(*item));
    ASSERT_TRUE(runUntil([&] { return loadedEnd(*item) >= 10; }));

    // Inside: key frames lie a second apart, the position lands between them all the same.
    std::vector<bool> done;
    player.seekToTime(2.37, [&](bool finished) { done.push_back(finished); });
    EXPECT_EQ(player.currentTime(), 2.37);
    EXPECT_TRUE(done.empty()) << "completes on the run loop";
    ASSERT_TRUE(runUntil([&] { return !done.empty(); }));
    EXPECT_EQ(done, std::vector{true});
    EXPECT_EQ(player.currentTime(), 2.37);

    // Outside: read from the key frame before the target, not on through what lies between (the
    // bytes may come from a new ranged request, or from those already on their way when close).
    const size_t announced = watcher.loadedEnds.size();
    done.clear();
    player.seekToTime(50.3, [&](bool finished) { done.push_back(finished); });
    EXPECT_EQ(player.currentTime(), 50.3);
    ASSERT_TRUE(runUntil([&] { return !done.empty(); }));
    EXPECT_EQ(done, std::vector{true});
    EXPECT_EQ(player.currentTime(), 50.3);
    const auto ranges = item->loadedTimeRanges();
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_LE(ranges[0].start, 50.3);
    EXPECT_GE(ranges[0].start, 49.0);
    ASSERT_GT(watcher.loadedEnds.size(), announced);
    for (size_t i = announced; i < watcher.loadedEnds.size(); ++i) {
        // Nothing at all for a moment, or the new range: the old one is dropped, not grown on.
        const double end = watcher.loadedEnds[i];
        EXPECT_TRUE(end == -1 || end >= 49.0) << end;
    }

    ASSERT_TRUE(keepingUp(*item));
    player.play();
    harness.runFor(1);
    EXPECT_NEAR(player.currentTime(), 51.3, 1e-9);

    // A seek replaced by the next one does not finish; both are clamped to the movie.
    std::vector<std::pair<int, bool>> order;
    player.seekToTime(-5, [&](bool finished) { order.emplace_back(1, finished); });
    player.seekToTime(500, [&](bool finished) { order.emplace_back(2, finished); });
    EXPECT_NEAR(player.currentTime(), *item->duration(), 1e-9);
    ASSERT_TRUE(runUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::pair<int, bool>>{{1, false}, {2, true}}));
}

TEST_F(PlayerTest, PostsPlayToEndOnceAtTheRealEndAndPlaysAgainAfterASeek) {
    const auto item = PlayerItem::create(local("a.mp4", kShort));
    Watcher watcher(item);
    Player player(item);
    ASSERT_TRUE(ready(*item));
    ASSERT_TRUE(fullyLoaded(*item));
    const double duration = *item->duration();
    const double start = harness.clock().now();
    player.play();
    harness.runFor(duration - 0.1);
    EXPECT_TRUE(watcher.endTimes.empty());
    harness.runFor(5);
    ASSERT_EQ(watcher.endTimes.size(), 1u);
    EXPECT_NEAR(watcher.endTimes[0] - start, duration, 1e-9);
    EXPECT_EQ(player.currentTime(), duration);
    EXPECT_EQ(player.rate(), 0);

    EXPECT_EQ(player.playback(), Player::Playback::Ended);
    player.play();  // at the end: nothing more to play
    harness.runFor(1);
    EXPECT_EQ(watcher.endTimes.size(), 1u);
    EXPECT_EQ(player.playback(), Player::Playback::Ended);

    bool sought = false;
    player.seekToTime(0, [&](bool finished) { sought = finished; });
    ASSERT_TRUE(runUntil([&] { return sought; }));
    EXPECT_EQ(player.playback(), Player::Playback::Playing);
    harness.runFor(duration + 1);
    EXPECT_EQ(watcher.endTimes.size(), 2u);
}

TEST_F(PlayerTest, AStalledServerEmptiesTheBufferUntilDataComesAgain) {
    const DemoMovieParameters demo{.width = 160, .height = 96, .seconds = 8.0};
    const std::string& bytes = media_testing::demoMovieBytes(demo);
    server.serveStalling("/stall.mp4", bytes, bytes.size() * 2 / 5);
    const auto item = PlayerItem::create(server.url("/stall.mp4"));
    Watcher watcher(item);
    Player player(item);
    player.play();
    ASSERT_TRUE(ready(*item));
    ASSERT_TRUE(server.waitForHeld(1));
    ASSERT_TRUE(keepingUp(*item));

    // The position runs into the end of what arrived before the stall. (Bytes still on their
    // way when time starts to run may move that end on, but never near the movie's end.)
    harness.runFor(8);
    const double stalledAt = player.currentTime();
    EXPECT_GT(stalledAt, 2);
    EXPECT_LT(stalledAt, 6);
    EXPECT_LE(stalledAt, loadedEnd(*item) + 1e-9);
    EXPECT_NE(std::find(watcher.bufferEmpty.begin(), watcher.bufferEmpty.end(), true),
              watcher.bufferEmpty.end());
    EXPECT_FALSE(item->playbackLikelyToKeepUp());
    EXPECT_EQ(watcher.likely.back(), false);
    EXPECT_TRUE(watcher.endTimes.empty());
    EXPECT_EQ(player.rate(), 1) << "still meant to play";
    EXPECT_EQ(player.playback(), Player::Playback::Waiting);
    // The app's time waits for the reader, also while the owner pauses the stalled movie.
    EXPECT_TRUE(core::ClockHold::anyHeld());
    player.pause();
    core::RunLoop::main().runOnce();
    EXPECT_EQ(player.rate(), 0);
    EXPECT_TRUE(core::ClockHold::anyHeld());
    player.play();

    server.releaseHeld();
    ASSERT_TRUE(keepingUp(*item));
    EXPECT_FALSE(core::ClockHold::anyHeld());
    EXPECT_FALSE(item->playbackBufferEmpty());
    EXPECT_EQ(watcher.bufferEmpty.back(), false);
    EXPECT_EQ(player.currentTime(), stalledAt) << "no time passed meanwhile";
    ASSERT_TRUE(fullyLoaded(*item));
    harness.runFor(8);
    EXPECT_EQ(watcher.endTimes.size(), 1u);
    EXPECT_NEAR(player.currentTime(), *item->duration(), 1e-9);
}

TEST_F(PlayerTest, ASeekPastAStalledTransferReadsFromTheTargetAtOnce) {
    const std::string& bytes = media_testing::demoMovieBytes(kLong);
    server.serveStalling("/stall.mp4", bytes, bytes.size() / 5);
    const auto item = PlayerItem::create(server.url("/stall.mp4"));
    Player player(item);
    ASSERT_TRUE(ready(*item));
    ASSERT_TRUE(server.waitForHeld(1));

    // The read waiting for the stalled bytes is dropped; a new request asks from the target on.
    std::optional<bool> sought;
    player.seekToTime(45, [&](bool finished) { sought = finished; });
    ASSERT_TRUE(runUntil([&] { return sought.has_value(); }));
    EXPECT_TRUE(*sought);
    EXPECT_EQ(server.heldCount(), 1u) << "the stall never ended";
    EXPECT_EQ(player.currentTime(), 45);
    ASSERT_TRUE(keepingUp(*item));
    // Virtual time outruns the reader: let it read past where the clock is going.
    ASSERT_TRUE(runUntil([&] { return loadedEnd(*item) > 47.5; }));
    player.play();
    harness.runFor(2);
    EXPECT_NEAR(player.currentTime(), 47, 1e-9);
    EXPECT_FALSE(item->playbackBufferEmpty());
}

TEST_F(PlayerTest, GoingAwayInTheMiddleOfAReadReturnsAtOnce) {
    using std::chrono::steady_clock;
    const std::string& bytes = media_testing::demoMovieBytes(kLong);
    server.serveStalling("/stall.mp4", bytes, bytes.size() / 10);
    server.setReply("/held.mp4", FakeReply::raw("", "video/mp4").held());

    // Waiting for the rest of the movie, and waiting for the reply to the first request.
    for (const char* path : {"/stall.mp4", "/held.mp4"}) {
        SCOPED_TRACE(path);
        auto item = PlayerItem::create(server.url(path));
        bool told = false;
        auto token = item->addObserver(PlayerItemKey::Status, [&](PlayerItem&) { told = true; });
        auto player = std::make_unique<Player>(item);
        ASSERT_TRUE(server.waitForHeld(1));
        idle(0.05);
        const auto start = steady_clock::now();
        player.reset();
        item.reset();
        EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(1));
        told = false;
        idle(0.1);
        EXPECT_FALSE(told);
        server.releaseHeld();
    }
}

}  // namespace

// Redirects lead where every download's may: within the origin; never elsewhere, where nothing
// is even asked.
TEST_F(PlayerTest, FollowsRedirectsOnlyWithinTheOrigin) {
    FakeServer elsewhere;
    elsewhere.serveBytes("/a.mp4", media_testing::demoMovieBytes(kShort), "video/mp4");
    serve("/videos/a.mp4", kShort);
    server.setReply("/moved.mp4", FakeReply::redirect(302, server.url("/videos/a.mp4")));
    server.setReply("/away.mp4", FakeReply::redirect(302, elsewhere.url("/a.mp4")));

    const auto moved = PlayerItem::create(server.url("/moved.mp4"));
    Player player(moved);
    ASSERT_TRUE(ready(*moved)) << moved->error();
    EXPECT_NEAR(moved->duration().value_or(0), 4.0, 0.05);

    const auto away = PlayerItem::create(server.url("/away.mp4"));
    Player other(away);
    ASSERT_TRUE(runUntil([&] { return away->status() == PlayerItemStatus::Failed; }));
    EXPECT_NE(away->error().find("redirect"), std::string::npos) << away->error();
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

// A hostile server's endless answers: a header that never ends (an MP4 index table whose every
// byte the demuxer keeps) and a body of nothing but zeros. Each fails after a bounded read
// instead of reading, and holding, without end.
TEST_F(PlayerTest, AnEndlessAnswerFailsAfterABoundedRead) {
    auto box = [](const char* type, std::uint32_t size) {
        std::string bytes;
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes += static_cast<char>((size >> shift) & 0xFF);
        }
        return bytes + type;
    };
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\n\r\n";
    constexpr std::uint32_t kHuge = 0x7FFF0000;
    std::string table = box("ftyp", 16) + "isom" + std::string("\0\0\2\0", 4) + box("moov", kHuge) +
                        box("trak", kHuge - 8) + box("mdia", kHuge - 16) + box("minf", kHuge - 24) +
                        box("stbl", kHuge - 32) + box("stts", kHuge - 40) +
                        std::string("\0\0\0\0", 4) +
                        std::string("\x0F\xFF\xFF\xF0", 4);  // 268 million entries
    std::string entries;
    for (int i = 0; i < 8192; ++i) {
        entries += std::string("\0\0\0\1\0\0\0\1", 8);
    }
    const struct {
        const char* what;
        std::string head;
        std::string filler;
    } cases[] = {
        {"an endless index", head + table, entries},
        {"endless zeros", head, std::string(64 << 10, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::HostileServer hostile(c.head, c.filler);
        const auto item = PlayerItem::create(hostile.url("/endless.mp4"));
        Player player(item);
        ASSERT_TRUE(runUntil([&] { return item->status() == PlayerItemStatus::Failed; }, 60));
        EXPECT_FALSE(item->error().empty());
        // What was read, and what the kernel's buffers took beyond it.
        EXPECT_LT(hostile.fillerSent(), 48u << 20);
    }
}
