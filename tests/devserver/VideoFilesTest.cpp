// Stored files as downloads read them (whole, in ranges, refused past the end), and the video
// uploads and a user's list of them ("Video.php" 1, 2 and 3).
#include <fstream>

#include "LocalServer.h"

namespace devserver_test {
namespace {

class VideoFiles : public LocalServer {
  protected:
    // A file of `size` bytes stored as the server stores its files; its address path.
    std::string storeBytes(const std::string& name, const std::string& bytes) {
        const auto path = dataDir() / "files" / "test" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return "/files/test/" + name;
    }
};

std::string numbered(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    }
    return bytes;
}

TEST_F(VideoFiles, AStoredFileIsServedWholeOrInRangesBoundedByItsLength) {
    const std::string bytes = numbered(300'000);  // several pieces of the server's reads
    const std::string path = storeBytes("movie.mp4", bytes);
    const auto whole = get(path);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->get_header_value("Content-Type"), "video/mp4");
    EXPECT_EQ(whole->body, bytes);

    struct Case {
        const char* range;
        int status;
        std::string contentRange;
        std::string body;
    };
    const Case cases[] = {
        {"bytes=0-", 206, "bytes 0-299999/300000", bytes},
        {"bytes=100000-", 206, "bytes 100000-299999/300000", bytes.substr(100'000)},
        {"bytes=299999-", 206, "bytes 299999-299999/300000", bytes.substr(299'999)},
        {"bytes=10-19", 206, "bytes 10-19/300000", bytes.substr(10, 10)},
        {"bytes=200000-999999999", 206, "bytes 200000-299999/300000", bytes.substr(200'000)},
        {"bytes=-100", 206, "bytes 299900-299999/300000", bytes.substr(299'900)},
        {"bytes=-999999", 206, "bytes 0-299999/300000", bytes},
        {"bytes=300000-", 416, "bytes */300000", ""},
        {"bytes=99999999-", 416, "bytes */300000", ""},
    };
    httplib::Client client(server_->baseUrl());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        const auto reply = client.Get(path, {{"Range", c.range}});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        EXPECT_EQ(reply->get_header_value("Content-Range"), c.contentRange);
        EXPECT_EQ(reply->body, c.body);
    }

    const auto empty = get(storeBytes("empty.mp4", ""));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 200);
    EXPECT_EQ(empty->body, "");
    EXPECT_EQ(get("/files/test/missing.mp4")->status, 404);
    EXPECT_EQ(get("/files/test")->status, 404) << "a folder is no file";
}

}  // namespace
}  // namespace devserver_test
