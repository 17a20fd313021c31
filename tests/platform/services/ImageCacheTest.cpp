#include <filesystem>
#include <optional>

#include "platform/core/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/services/ImageCache.h"
#include "platform/services/Sha256.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "support/FakeServer.h"
#include "support/Harness.h"

namespace {

using svc::ImageCache;
using Source = ImageCache::Source;
using testing_support::FakeReply;

std::string png(int side) {
    auto bytes =
        ui::Image::filled({double(side), double(side)}, ui::Color::rgb(200, 30, 30))->pngData();
    return {bytes.begin(), bytes.end()};
}

class ImageCacheTest : public testing_support::HarnessTest {
  protected:
    // What one load answered.
    struct Answer {
        bool done = false;
        std::shared_ptr<ui::Image> image;
        Source source = Source::None;
        ImageCache::Completion completion() {
            return [this](std::shared_ptr<ui::Image> i, Source s) {
                done = true;
                image = std::move(i);
                source = s;
            };
        }
    };

    bool wait(const Answer& answer) {
        return harness.runUntil([&] { return answer.done; });
    }

    static bool cachedOnDisk(const std::string& url) {
        return std::filesystem::exists(ImageCache::directory() / ImageCache::fileName(url));
    }

    ImageCache& cache = ImageCache::shared();
    testing_support::FakeServer server;
};

TEST_F(ImageCacheTest, ComesFromTheNetworkThenFromMemoryThenFromDisk) {
    server.serveBytes("/pics/a.png", png(4), "image/png");
    const auto url = server.url("/pics/a.png");

    auto first = ui::make<ui::ImageView>();
    Answer network;
    cache.setImage(first, url, "placeImage", network.completion());
    EXPECT_EQ(first->imageName(), "placeImage");
    ASSERT_TRUE(wait(network));
    EXPECT_EQ(network.source, Source::Network);
    ASSERT_TRUE(first->image());
    EXPECT_EQ(first->image()->pixelWidth(), 4);
    EXPECT_EQ(first->image()->pixelAt(1, 1), ui::Color::rgb(200, 30, 30));
    EXPECT_TRUE(cachedOnDisk(url));

    auto second = ui::make<ui::ImageView>();
    Answer memory;
    cache.setImage(second, url, "placeImage", memory.completion());
    EXPECT_TRUE(memory.done);  // in the call
    EXPECT_EQ(memory.source, Source::Memory);
    EXPECT_EQ(second->image(), first->image());

    cache.clearMemory();
    Answer disk;
    cache.downloadImage(url, disk.completion());
    ASSERT_TRUE(wait(disk));
    EXPECT_EQ(disk.source, Source::Disk);
    EXPECT_EQ(disk.image->pixelWidth(), 4);

    // A relaunch keeps the disk cache.
    harness.relaunch();
    Answer again;
    ImageCache::shared().downloadImage(url, again.completion());
    ASSERT_TRUE(wait(again));
    EXPECT_EQ(again.source, Source::Disk);
    EXPECT_EQ(server.requestCount(), 1u);
}

// A person waits for a picture as for a reply: settling (the driver's and the tests') ends only
// once it shows, whether it comes from the network, is decoded after its download or is read
// from the disk, and a failed load ends it too.
TEST_F(ImageCacheTest, APictureOnItsWayKeepsTheAppBusyUntilItShows) {
    server.serveBytes("/pics/a.png", png(64), "image/png");
    server.serveBytes("/pics/bad.png", "not a picture", "image/png");
    auto& loop = core::RunLoop::main();
    for (const char* path : {"/pics/a.png", "/pics/a.png", "/pics/bad.png"}) {
        SCOPED_TRACE(path);
        cache.clearMemory();  // the second load of a.png comes from the disk
        auto view = ui::make<ui::ImageView>();
        cache.setImage(view, server.url(path), "placeImage");
        EXPECT_FALSE(loop.isIdle());
        ASSERT_TRUE(harness.runUntilIdle());
        EXPECT_EQ(view->imageName().empty(), std::string(path) == "/pics/a.png");
    }
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(ImageCacheTest, AFailedLoadKeepsThePlaceholderAndCachesNothing) {
    server.serveBytes("/pics/text.png", "<html>not a picture</html>", "text/html");
    // Whatever the server calls them, only whole PNG and JPEG files decode: not a 16-bit PNM
    // promising more pixels than it brings, nor a GIF, nor a PNG cut short.
    server.serveBytes("/pics/pnm.png", "P6\n1 1\n65535\n\x12\x34", "image/png");
    server.serveBytes(
        "/pics/gif.png",
        std::string("GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xFF\xFF\xFF,\0\0\0\0\x01\0\x01\0"
                    "\0\x02\x02\x44\x01\0;",
                    35),
        "image/gif");
    server.serveBytes("/pics/cut.png", png(8).substr(0, 60), "image/png");
    const std::string urls[] = {
        server.url("/pics/missing.png"),  // 404
        server.url("/pics/text.png"),     // does not decode
        server.url("/pics/pnm.png"),
        server.url("/pics/gif.png"),
        server.url("/pics/cut.png"),
        "http://127.0.0.1:1/refused.png",  // nobody listens
        "file:///etc/passwd",              // not a web address: nothing is read
        "",
    };
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        auto view = ui::make<ui::ImageView>();
        Answer answer;
        cache.setImage(view, url, "placeImage", answer.completion());
        ASSERT_TRUE(wait(answer));
        EXPECT_EQ(answer.source, Source::None);
        EXPECT_FALSE(answer.image);
        EXPECT_EQ(view->imageName(), "placeImage");
        EXPECT_FALSE(cachedOnDisk(url));
    }
    EXPECT_EQ(server.requestCount(), 5u);
}

TEST_F(ImageCacheTest, AViewShowsItsLatestAddressAndLoadsOfOneAddressShareADownload) {
    server.serveBytes("/pics/old.png", png(3), "image/png");
    server.serveSlowly("/pics/new.png", png(2), 16, 0.02);

    auto view = ui::make<ui::ImageView>();
    Answer old, fresh, sameFresh;
    cache.setImage(view, server.url("/pics/old.png"), "placeImage", old.completion());
    cache.setImage(view, server.url("/pics/new.png"), "placeImage", fresh.completion());  // reused
    cache.downloadImage(server.url("/pics/new.png"), sameFresh.completion());

    ASSERT_TRUE(wait(old));
    EXPECT_EQ(old.source, Source::None) << "nobody wants it: not downloaded";
    ASSERT_FALSE(fresh.done);
    EXPECT_EQ(view->imageName(), "placeImage");  // the old picture is not shown any more

    ASSERT_TRUE(harness.runUntil([&] { return fresh.done && sameFresh.done; }));
    EXPECT_EQ(view->image()->pixelWidth(), 2);
    EXPECT_EQ(sameFresh.image, fresh.image);
    EXPECT_EQ(server.requestCount(), 1u);
}

// Pictures that stall on a slow connection take connections of their own: a request a person
// waits on (a list) goes at once beside a screenful of them, and is not timed out meanwhile.
TEST_F(ImageCacheTest, PicturesLoadingLeaveTheRequestsTheirOwnConnections) {
    std::vector<std::shared_ptr<ui::ImageView>> views;
    for (int i = 0; i < 12; ++i) {
        const std::string path = "/pics/" + std::to_string(i) + ".png";
        server.serveStalling(path, png(64), 100);
        views.push_back(ui::make<ui::ImageView>());
        cache.setImage(views.back(), server.url(path));
    }
    ASSERT_TRUE(server.waitForHeld(8));
    server.setReply("/tornivoApp/api/Video.php", FakeReply::json({{"code", 200}}));
    auto list = net::Request::formPost(server.url("/tornivoApp/api/Video.php"), {{"type", "3"}});
    list.timeout = 15;
    std::optional<net::Result> answered;
    net::HttpClient::shared().send(std::move(list),
                                   [&](net::Result result) { answered = std::move(result); });
    ASSERT_TRUE(harness.runUntil([&] { return answered.has_value(); }));
    EXPECT_TRUE(answered->ok()) << answered->message;
    server.releaseHeld();
}

// A load that no view or owner wants any more (the views of a screen that left, a row shown
// again with another address) gives its connection up to the pictures a shown screen waits for;
// one that any of them still wants goes on.
TEST_F(ImageCacheTest, ALoadNobodyWantsAnyMoreGivesItsConnectionUp) {
    std::vector<std::shared_ptr<ui::ImageView>> left;
    std::vector<Answer> answers(8);
    auto owner = std::make_shared<int>(0);
    for (int i = 0; i < 8; ++i) {
        const std::string path = "/pics/" + std::to_string(i) + ".png";
        server.serveStalling(path, png(64), 100);
        if (i == 7) {
            cache.downloadImage(server.url(path), answers[i].completion(), std::nullopt, owner);
            continue;
        }
        left.push_back(ui::make<ui::ImageView>());
        cache.setImage(left.back(), server.url(path), "placeImage", answers[i].completion());
    }
    auto stays = ui::make<ui::ImageView>();
    cache.setImage(stays, server.url("/pics/0.png"));  // shares the first download
    ASSERT_TRUE(server.waitForHeld(8));
    auto reused = left[1];
    left.clear();
    owner.reset();
    server.serveBytes("/pics/other.png", png(2), "image/png");
    Answer other;
    cache.setImage(reused, server.url("/pics/other.png"), {}, other.completion());  // a new row

    server.serveBytes("/pics/shown.png", png(4), "image/png");
    auto shown = ui::make<ui::ImageView>();
    Answer answer;
    cache.setImage(shown, server.url("/pics/shown.png"), {}, answer.completion());
    ASSERT_TRUE(wait(answer));
    EXPECT_EQ(answer.source, Source::Network);
    for (int i = 1; i < 8; ++i) {
        ASSERT_TRUE(wait(answers[i])) << i;
        EXPECT_FALSE(answers[i].image) << i;
    }
    ASSERT_TRUE(wait(other));
    EXPECT_EQ(reused->image()->pixelWidth(), 2);

    server.releaseHeld();
    ASSERT_TRUE(wait(answers[0]));
    ASSERT_TRUE(answers[0].image);
    EXPECT_EQ(stays->image()->pixelWidth(), 64);
}

TEST_F(ImageCacheTest, MemoryKeepsTheMostRecentlyUsedWithinItsLimit) {
    for (const char* name : {"/a.png", "/b.png", "/c.png"}) {
        server.serveBytes(name, png(8), "image/png");
        Answer answer;
        cache.downloadImage(server.url(name), answer.completion());
        ASSERT_TRUE(wait(answer));
        if (std::string(name) == "/a.png") {
            cache.setMemoryLimit(2 * answer.image->pixels().size());
        }
        cache.imageFromMemory(server.url("/a.png"));  // a stays in use
    }
    EXPECT_TRUE(cache.imageFromMemory(server.url("/a.png")));
    EXPECT_FALSE(cache.imageFromMemory(server.url("/b.png")));
    EXPECT_TRUE(cache.imageFromMemory(server.url("/c.png")));
    EXPECT_EQ(cache.memoryCost(), 2u * 8 * 8 * 4);
}

// A picture is decoded for what shows it, keeps its size in points, and is decoded again (from
// the disk) only when a later need is larger than what memory holds.
TEST_F(ImageCacheTest, DecodesForTheSizeShownAndAgainOnlyForALargerOne) {
    server.serveBytes("/big.png", png(400), "image/png");
    const auto url = server.url("/big.png");
    auto thumbnail = ui::make<ui::ImageView>(ui::Rect{0, 0, 20, 20});
    Answer small;
    cache.setImage(thumbnail, url, {}, small.completion());
    ASSERT_TRUE(wait(small));
    ASSERT_TRUE(thumbnail->image());
    EXPECT_EQ(thumbnail->image()->pixelWidth(), 40) << "20 points at 2 pixels a point";
    EXPECT_EQ(thumbnail->image()->size(), (ui::Size{400, 400}));
    EXPECT_EQ(cache.memoryCost(), 40u * 40 * 4);

    const struct {
        const char* what;
        std::optional<ui::Size> shownIn;
        Source source;
        int pixels;
    } steps[] = {
        {"as small", ui::Size{10, 20}, Source::Memory, 40},
        {"wider", ui::Size{100, 0}, Source::Disk, 200},
        {"smaller again", ui::Size{20, 20}, Source::Memory, 200},
        {"whole", std::nullopt, Source::Disk, 400},
        {"any size then", ui::Size{150, 150}, Source::Memory, 400},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        Answer answer;
        cache.downloadImage(url, answer.completion(), step.shownIn);
        ASSERT_TRUE(wait(answer));
        EXPECT_EQ(answer.source, step.source);
        ASSERT_TRUE(answer.image);
        EXPECT_EQ(answer.image->pixelWidth(), step.pixels);
        EXPECT_EQ(answer.image->size(), (ui::Size{400, 400}));
    }
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(cache.memoryCost(), 400u * 400 * 4) << "one picture per address";

    // Loads that meet on one download get it decoded for the largest of them.
    server.serveBytes("/shared.png", png(400), "image/png");
    auto row = ui::make<ui::ImageView>(ui::Rect{0, 0, 20, 20});
    Answer forRow;
    Answer forBody;
    cache.setImage(row, server.url("/shared.png"), {}, forRow.completion());
    cache.downloadImage(server.url("/shared.png"), forBody.completion(), ui::Size{100, 0});
    ASSERT_TRUE(wait(forRow) && wait(forBody));
    ASSERT_TRUE(forBody.image);
    EXPECT_EQ(forBody.image->pixelWidth(), 200);
    EXPECT_EQ(forRow.image, forBody.image);
    EXPECT_EQ(server.requestCount(), 2u);

    // A view without a size yet is given no more than the screen needs.
    server.serveBytes("/tall.png", png(2000), "image/png");
    auto unsized = ui::make<ui::ImageView>();
    Answer screen;
    cache.setImage(unsized, server.url("/tall.png"), {}, screen.completion());
    ASSERT_TRUE(wait(screen));
    ASSERT_TRUE(unsized->image());
    EXPECT_EQ(unsized->image()->pixelHeight(),
              static_cast<int>(ui::Screen::size().height * ui::Screen::kScale));
}

TEST_F(ImageCacheTest, ClearingTheDiskEmptiesTheFolderAndCompletesOnTheMainLoop) {
    server.serveBytes("/a.png", png(2), "image/png");
    Answer answer;
    cache.downloadImage(server.url("/a.png"), answer.completion());
    ASSERT_TRUE(wait(answer));
    ASSERT_TRUE(cachedOnDisk(server.url("/a.png")));

    bool cleared = false;
    cache.clearDisk([&] { cleared = true; });
    EXPECT_FALSE(cleared);
    ASSERT_TRUE(harness.runUntil([&] { return cleared; }));
    EXPECT_TRUE(std::filesystem::is_empty(ImageCache::directory()));
    EXPECT_TRUE(cache.imageFromMemory(server.url("/a.png")));  // memory is cleared on its own
}

TEST(ImageCacheFileNames, AreTheHashOfTheAddressInsideTheCacheFolder) {
    testing_support::Harness harness;
    const std::string hostile[] = {
        "http://x.example/../../../etc/passwd",
        "..",
        "/etc/passwd",
        "http://x.example/a/b?c=d#e%2F..%2F",
        "http://x.example/图片0.png",
    };
    for (const auto& url : hostile) {
        const auto name = ImageCache::fileName(url);
        EXPECT_EQ(name.size(), 64u);
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ((ImageCache::directory() / name).parent_path(), ImageCache::directory());
    }
    EXPECT_NE(ImageCache::fileName("http://x.example/a"),
              ImageCache::fileName("http://x.example/b"));
    EXPECT_TRUE(ImageCache::directory().string().ends_with("Library/Caches/ImageCache"));

    // The published SHA-256 test vectors (one block, two blocks).
    EXPECT_EQ(svc::sha256Hex(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(svc::sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(svc::sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

}  // namespace
