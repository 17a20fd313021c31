// A download whose process is killed midway (SIGKILL: nothing is tidied up) goes on, once the
// program runs again, from the bytes on disk with a range request, and ends with the whole file.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/core/Files.h"
#include "support/ChildProcess.h"
#include "support/FakeServer.h"
#include "support/Harness.h"
#include "video/download/DownloadManager.h"

namespace videofiles_test {
namespace {

std::uintmax_t sizeOf(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

class DownloadKill : public testing_support::HarnessTest {
  protected:
    testing_support::FakeServer server;
};

TEST_F(DownloadKill, ARestartAfterAKillResumesFromTheBytesOnDiskAndEndsWithTheWholeFile) {
    std::string bytes(8 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    // About 1.3 seconds for the whole file: time enough to be killed halfway.
    server.serveSlowly("/v/kill.mp4", bytes, 32 << 10, 0.005);
    const std::string url = server.url("/v/kill.mp4");
    // The probe's home is this test's: the cache file is where the engine here would put it.
    const auto file = *DownloadManager::cacheFilePath(url);
    const std::vector<std::string> probe = {TORNIVO_DOWNLOAD_PROBE, harness.home().string(), url};

    testing_support::ChildProcess first(probe, {});
    ASSERT_TRUE(first.started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (sizeOf(file) < (2u << 20) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(first.sendSignal(SIGKILL), 128 + SIGKILL) << first.output();
    const auto onDisk = sizeOf(file);
    ASSERT_GE(onDisk, 2u << 20);
    ASSERT_LT(onDisk, bytes.size()) << "killed before the end";

    testing_support::ChildProcess again(probe, {});
    ASSERT_TRUE(again.started());
    EXPECT_EQ(again.wait(60), 0) << again.output();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Range"), "bytes=0-");
    EXPECT_EQ(requests[1].header("Range"), "bytes=" + std::to_string(onDisk) + "-");
    EXPECT_TRUE(core::readFile(file) == bytes) << "the file is the source, byte for byte";
    EXPECT_EQ(DownloadManager::sharedInstance().downloadedArray().size(), 1u)
        << "the archive names it finished";
}

}  // namespace
}  // namespace videofiles_test
