// The real server with its data on a disk of its own, filled to the last byte.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "devserver/seed/DemoAccount.h"
#include "platform/core/Files.h"
#include "support/DevServerProcess.h"

namespace testing_support {
namespace {

// A full disk left a person unable to delete their own videos to make room.
TEST(FullDiskAgainstServer, OwnUploadsAreDeletedToMakeRoom) {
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
    EXPECT_EQ(server.stop(), 0) << server.output();
}

}  // namespace
}  // namespace testing_support
