/*
 * Checks that Pubilc::clearCache empties the shared image cache in two steps. An image is first
 * downloaded from a fake server until it is in memory and files exist under the caches folder.
 * After the call, memory is expected to be empty at once, while the disk files are only expected
 * to go after the harness has run for a while.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/Pubilc.h"
#include "platform/core/Paths.h"
#include "platform/services/ImageCache.h"
#include "platform/ui/Image.h"
#include "support/FakeServer.h"
#include "support/Harness.h"

using testing_support::FakeServer;
using PubilcCache = testing_support::HarnessTest;

TEST_F(PubilcCache, ClearCacheEmptiesMemoryAtOnceAndTheDiskLater) {
    FakeServer server;
    const auto png = ui::Image::filled({4, 4}, ui::Color::rgb(1, 2, 3))->pngData();
    server.serveBytes("/a.png", std::string(png.begin(), png.end()), "image/png");
    const std::string url = server.url("/a.png");
    auto& cache = svc::ImageCache::shared();
    bool loaded = false;
    cache.downloadImage(url,
                        [&](std::shared_ptr<ui::Image> image, auto) { loaded = image != nullptr; });
    ASSERT_TRUE(harness.runUntil([&] { return loaded; }));
    ASSERT_TRUE(cache.imageFromMemory(url));
    const auto folder = core::Paths::caches();
    auto filesInCaches = [&] {
        size_t count = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            count += entry.is_regular_file();
        }
        return count;
    };
    // Waiting for the disk write matters: it lands after the in-memory load, so the later zero
    // count shows that files were removed, not that none had been written yet.
    ASSERT_TRUE(harness.runUntil([&] { return filesInCaches() > 0; }));

    EXPECT_TRUE(Pubilc::clearCache());
    EXPECT_FALSE(cache.imageFromMemory(url));
    EXPECT_TRUE(harness.runUntil([&] { return filesInCaches() == 0; }));
}
