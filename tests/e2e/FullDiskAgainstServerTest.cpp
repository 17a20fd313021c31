// The real server with its data on a disk of its own, filled to the last byte.
#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "devserver/Store.h"
#include "devserver/seed/DemoAccount.h"
#include "platform/core/Files.h"
#include "support/DevServerProcess.h"

namespace testing_support {
namespace {

// A full disk left a person unable to delete their own videos to make room; and once the room kept
// for deletions had served one (on a file system that undoes a failed allocation whole, as this
// one does), the next deletion on the full disk failed.
TEST(FullDiskAgainstServer, OwnUploadsAreDeletedToMakeRoomOneAfterAnother) {
    if (std::system("/usr/bin/unshare --user --map-root-user --mount true >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no user and mount namespaces here for a disk of the server's own";
    }
    // A disk this small keeps a reserve of 1 MB for the data, not the default 64.
    DevServerProcess server({"--disk-reserve", "1"}, 16 * 1024 * 1024);
    ASSERT_TRUE(server.started()) << server.output();
    const auto me = server.post(
        "Login.php",
        {{"type", "2"}, {"uMark", devserver::demo::kPhone}, {"uPsd", devserver::demo::kPassword}});
    ASSERT_EQ(me["code"], 200) << me;
    const std::string id = me["data"]["userId"].get<std::string>();
    const std::string code = me["data"]["accessCode"];

    std::string movie;
    for (const auto& entry :
         std::filesystem::directory_iterator(server.dataPath() / "files" / "videos")) {
        movie = core::readFile(entry.path()).value_or("");
        break;
    }
    ASSERT_FALSE(movie.empty());
    httplib::Client client(server.baseUrl());
    client.set_read_timeout(20, 0);
    const auto upload = [&](const std::string& title) {
        const auto result =
            client.Post("/tornivoApp/api/Video.php", httplib::MultipartFormDataItems{
                                                         {"type", "1", "", ""},
                                                         {"uId", id, "", ""},
                                                         {"access_code", code, "", ""},
                                                         {"vTitle", title, "", ""},
                                                         {"vDescribe", "车削", "", ""},
                                                         {"vIsuId", "1", "", ""},
                                                         {"video", movie, "movie.mp4", "video/mp4"},
                                                     });
        return result ? nlohmann::json::parse(result->body, nullptr, false) : nlohmann::json();
    };
    std::string ids;
    for (const char* title : {"第一段", "第二段", "第三段"}) {
        const auto reply = upload(title);
        ASSERT_EQ(reply["code"], 200) << reply;
        ids += (ids.empty() ? "" : ",") + reply["data"]["vId"].get<std::string>();
    }

    std::vector<std::string> posts;
    for (const char* title : {"第一帖", "第二帖", "第三帖", "第四帖"}) {
        const auto reply = server.post("Article.php", {{"type", "1"},
                                                       {"uId", id},
                                                       {"access_code", code},
                                                       {"artTitle", title},
                                                       {"artContent", "磁盘写满之前写的帖子"},
                                                       {"isuIds", "[1]"}});
        ASSERT_EQ(reply["code"], 200) << reply;
        posts.push_back(reply["data"]["artId"].get<std::string>());
    }

    ASSERT_TRUE(server.fillDataDisk());
    EXPECT_EQ(upload("第四段")["code"], 500);
    const auto deleted =
        server.post("Video.php",
                    {{"type", "2"}, {"uId", id}, {"access_code", code}, {"vIds", "[" + ids + "]"}});
    EXPECT_EQ(deleted["code"], 200) << deleted << server.log();
    const auto listed = server.post("Video.php", {{"type", "3"},
                                                  {"uId", id},
                                                  {"access_code", code},
                                                  {"timeFlg", "2100-01-01 00:00:00:000"},
                                                  {"offset", "0"}});
    ASSERT_EQ(listed["code"], 200) << listed;
    EXPECT_EQ(listed["data"]["userVideo"].dump().find("段"), std::string::npos) << listed;

    // Posts without pictures free no room of their own: deleted one after another, the disk
    // filled again before each, every one still goes.
    const auto deletePost = [&](const std::string& post) {
        const auto reply = server.post(
            "Article.php", {{"type", "3"}, {"uId", id}, {"access_code", code}, {"artId", post}});
        EXPECT_EQ(reply["code"], 200) << "post " << post << ": " << reply << server.log();
    };
    for (std::size_t i = 0; i + 1 < posts.size(); ++i) {
        ASSERT_TRUE(server.fillDataDisk());
        deletePost(posts[i]);
    }
    // With room on the disk again, the room for deletions is taken back whole.
    ASSERT_TRUE(std::filesystem::remove(server.dataPath() / "filler"));
    deletePost(posts.back());
    struct stat room {};
    ASSERT_EQ(::stat((server.dataPath() / "deletion-room").c_str(), &room), 0);
    EXPECT_GE(static_cast<std::uintmax_t>(room.st_blocks) * 512,
              devserver::Store::kDeletionRoomBytes);
    EXPECT_EQ(server.stop(), 0) << server.output();
}

}  // namespace
}  // namespace testing_support
