// "Video.php" 5 to 12 and 15 and "User.php" 11 on the seeded videos, as the app reads them.
#include <fstream>

#include "LocalServer.h"
#include "devserver/seed/DemoAccount.h"
#include "platform/media/MovieInfo.h"

namespace devserver_test {
namespace {

// A fixed time flag that every paged call here sends.
constexpr const char* kVideosTimeFlag = "2027-01-15 08:00:00:123";

class VideosTest : public LocalServer {
  protected:
    // Signs in to the seeded demo account, whose id and access code then go with every request
    // made through video().
    VideosTest() {
        const auto demo = signIn(devserver::demo::kPhone, devserver::demo::kPassword);
        demoId = demo["userId"].get<std::string>();
        demoCode = demo["accessCode"];
    }
    // A signed-in request of the demo account (its "uId" unless the fields say otherwise).
    core::Json video(Fields fields, const std::string& script = "Video.php") {
        // emplace keeps a uId the fields already give, which is how a test sends "9999" to be
        // refused; access_code is always set to the demo account's.
        fields.emplace("uId", demoId);
        fields["access_code"] = demoCode;
        return post(script, fields);
    }
    core::Json data(const Fields& fields, const std::string& script = "Video.php") {
        const auto reply = video(fields, script);
        // Fails the test unless the code is 200, then returns only the "data" member.
        EXPECT_EQ(reply["code"], 200) << reply;
        return reply["data"];
    }
    core::Json detail(const std::string& id) {
        return data({{"type", "9"}, {"vId", id}})["videoDetail"];
    }
    // The recommended list's first video of the category named so.
    std::string videoOf(const std::string& category, size_t index = 0) {
        const auto list = data({{"type", "5"}});
        for (const auto& group : list["videoList"]) {
            if (group["issue"]["isuName"] == category) {
                return group["video"][index]["vId"];
            }
        }
        ADD_FAILURE() << "no category " << category;
        return {};
    }

    std::string demoId;
    std::string demoCode;
};

TEST_F(VideosTest, TheRecommendedListGroupsTheSeededVideosByCategoryInTheTagsOrder) {
    const auto groups = data({{"type", "5"}})["videoList"];
    std::vector<std::string> categories;
    for (const auto& group : groups) {
        categories.push_back(group["issue"]["isuName"]);
        // isuId must be a JSON integer, not a string.
        EXPECT_TRUE(group["issue"]["isuId"].is_number_integer());
        EXPECT_LE(group["video"].size(), 4u);
        for (const auto& item : group["video"]) {
            // keyList returns the keys in name order, so each entry must carry exactly these four.
            EXPECT_EQ(keyList(item),
                      (std::vector<std::string>{"uName", "vCover", "vId", "vTitle"}));
        }
    }
    EXPECT_EQ(categories,
              (std::vector<std::string>{"数控车床", "宏程序", "螺纹车削", "梯形螺纹", "刀具刃磨"}));
    const auto& lathe = groups[0]["video"];
    // The first category holds three seeded videos.
    ASSERT_EQ(lathe.size(), 3u);
    EXPECT_EQ(lathe[0]["vTitle"], "端面车削的对刀要领") << "newest first";
    EXPECT_EQ(lathe[0]["uName"], "车间张工");

    // The cover is a PNG; the movie a real MP4, served in ranges.
    const auto cover = get(lathe[0]["vCover"].get<std::string>());
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->get_header_value("Content-Type"), "image/png");
    // A PNG file starts with one byte followed by "PNG", so bytes 1 to 3 are checked.
    EXPECT_EQ(cover->body.substr(1, 3), "PNG");
    const std::string url = detail(lathe[0]["vId"])["vURL"];
    const auto whole = get(url);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->get_header_value("Content-Type"), "video/mp4");
    // The movie is written to a temporary file because probeMovie reads from a path.
    const auto path = temp_.path() / "movie.mp4";
    std::ofstream(path, std::ios::binary) << whole->body;
    const auto info = media::probeMovie(path.string());
    ASSERT_TRUE(info);
    EXPECT_NEAR(info->duration, 5, 0.2);
    // The seeded movie must hold both a picture stream and a sound stream.
    ASSERT_TRUE(info->video() && info->audio());

    httplib::Client client(server_->baseUrl());
    // url is a full address; cutting off the base URL leaves the path the client needs.
    const auto part = client.Get(url.substr(server_->baseUrl().size()), {{"Range", "bytes=100-"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, whole->body.substr(100));
    // For a body of n bytes the header must read "bytes 100-(n-1)/n".
    EXPECT_EQ(part->get_header_value("Content-Range"),
              "bytes 100-" + std::to_string(whole->body.size() - 1) + "/" +
                  std::to_string(whole->body.size()));
}

TEST_F(VideosTest, ACategoryComesInPagesOfTenNewestFirst) {
    auto db = openData();
    // Twelve more of 螺纹车削, a minute apart.
    auto tag = db.executeQuery("select id from skill_tags where name = '螺纹车削'");
    ASSERT_TRUE(tag.next());
    const std::int64_t tagId = tag.integer("id");
    const std::string category = std::to_string(tagId);
    tag.close();
    // Each insert copies one existing video of the tag with a new title "第i段" and created_at
    // 1'799'000'000 + 60*i, so each copy is a minute newer than the one before.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(db.executeUpdate(
            "insert into videos(user_id, tag_id, title, file, cover, size, duration, created_at) "
            "select user_id, tag_id, ?, file, cover, size, duration, ? from videos where tag_id = "
            "? "
            "limit 1",
            {"第" + std::to_string(i) + "段", 1'799'000'000.0 + 60 * i, tagId}));
    }
    const auto page = [&](const std::string& offset) {
        return data({{"type", "6"},
                     {"vIsuId", category},
                     {"timeFlg", kVideosTimeFlag},
                     {"offset", offset}})["issuesVideo"];
    };
    // The category now holds 14 videos, and offset counts pages, not rows: page 0 gives 10, page 1
    // the remaining 4, and page 2 nothing.
    const auto first = page("0");
    ASSERT_EQ(first.size(), 10u);
    EXPECT_EQ(first[0]["vTitle"], "公制螺纹分刀车削");
    EXPECT_EQ(first[2]["vTitle"], "第11段");
    EXPECT_EQ(page("1").size(), 4u);
    EXPECT_TRUE(page("2").empty());

    // Refused: no timeFlg, a timeFlg not in the time format, a negative offset, a category that is
    // not a number, and a uId of 9999 that does not match the access code.
    const std::vector<Fields> refused = {
        {{"type", "6"}, {"vIsuId", category}, {"offset", "0"}},
        {{"type", "6"}, {"vIsuId", category}, {"timeFlg", "yesterday"}, {"offset", "0"}},
        {{"type", "6"}, {"vIsuId", category}, {"timeFlg", kVideosTimeFlag}, {"offset", "-1"}},
        {{"type", "6"}, {"vIsuId", "x"}, {"timeFlg", kVideosTimeFlag}, {"offset", "0"}},
        {{"type", "6"},
         {"vIsuId", category},
         {"timeFlg", kVideosTimeFlag},
         {"offset", "0"},
         {"uId", "9999"}},
    };
    for (const auto& fields : refused) {
        // Printing core::Json(fields) names the failing case.
        EXPECT_EQ(video(fields)["code"], 500) << core::Json(fields);
    }
}

TEST_F(VideosTest, TheDetailTellsTheCallersFavouriteAndSubscription) {
    const auto id = videoOf("螺纹车削");
    const auto shown = detail(id);
    // The detail carries exactly these keys in name order, whoever asks.
    EXPECT_EQ(keyList(shown),
              (std::vector<std::string>{"alreadyCollect", "alreadyFollow", "commentCount",
                                        "followCount", "isuId", "isuName", "uIcon", "uId", "uName",
                                        "vCover", "vCreateTime", "vDescribe", "vDuration", "vId",
                                        "vSize", "vTitle", "vURL"}));
    EXPECT_EQ(shown["vTitle"], "公制螺纹分刀车削");
    EXPECT_EQ(shown["uName"], "螺纹王师傅");
    EXPECT_EQ(shown["isuName"], "螺纹车削");
    // In the seeds the demo account has this video as a favourite and follows its uploader.
    EXPECT_EQ(shown["alreadyCollect"], true);
    EXPECT_EQ(shown["alreadyFollow"], true);
    // Counts come as strings, not numbers.
    EXPECT_EQ(shown["commentCount"], "1");
    EXPECT_EQ(shown["followCount"], "2");
    EXPECT_EQ(shown["vDuration"], "00:04");
    EXPECT_EQ(shown["vCreateTime"].get<std::string>().size(), 19u);

    const auto other = registerUser("13600002222", "新学徒");
    const auto theirs = post("Video.php", {{"type", "9"},
                                           {"vId", id},
                                           {"uId", other["userId"].get<std::string>()},
                                           {"access_code", other["accessCode"]}});
    // A newly registered user sees neither the favourite nor the subscription.
    EXPECT_EQ(theirs["data"]["videoDetail"]["alreadyCollect"], false);
    EXPECT_EQ(theirs["data"]["videoDetail"]["alreadyFollow"], false);
    // A vId that names no video is refused.
    EXPECT_EQ(video({{"type", "9"}, {"vId", "9999"}})["code"], 500);
}

TEST_F(VideosTest, SubscribingTogglesAndTheSubscribedListShowsEachUploadersLatestVideo) {
    const auto mine = videoOf("数控车床", 2);
    const auto own = detail(mine);
    ASSERT_EQ(own["uId"], demoId);
    // The third video of the first category is the demo account's own, so subscribing to oneself
    // is refused.
    EXPECT_EQ(video({{"type", "7"}, {"vUId", demoId}})["code"], 500) << "not oneself";

    const auto lathe = detail(videoOf("数控车床"));
    const std::string uploader = lathe["uId"];
    ASSERT_EQ(lathe["alreadyFollow"], false);
    // Type 7 toggles: the first call returns alreadyFollow true, and the uploader's followCount
    // rises by one.
    EXPECT_EQ(data({{"type", "7"}, {"vUId", uploader}})["alreadyFollow"], true);
    EXPECT_EQ(detail(videoOf("数控车床"))["followCount"],
              std::to_string(std::stoi(lathe["followCount"].get<std::string>()) + 1));

    const auto list = data({{"type", "11"}, {"timeFlg", kVideosTimeFlag}, {"offset", "0"}},
                           "User.php")["videoUserFollowList"];
    // Two subscriptions now, the one just made listed first.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["uName"], "车间张工") << "the latest subscription first";
    EXPECT_EQ(keyList(list[0]), (std::vector<std::string>{"latest", "uIcon", "uId", "uName"}));
    EXPECT_EQ(keyList(list[0]["latest"]),
              (std::vector<std::string>{"vComCount", "vCover", "vCreateTime", "vId", "vIsuId",
                                        "vTitle"}));
    EXPECT_EQ(list[0]["latest"]["vTitle"], "端面车削的对刀要领");
    EXPECT_TRUE(list[0]["latest"]["vIsuId"].is_number_integer());
    EXPECT_EQ(list[1]["uName"], "螺纹王师傅");
    EXPECT_EQ(list[1]["latest"]["vTitle"], "公制螺纹分刀车削");
    EXPECT_EQ(list[1]["latest"]["vComCount"], "1");
    // Offset 1 is the second page, and two subscriptions fit on the first.
    EXPECT_TRUE(data({{"type", "11"}, {"timeFlg", kVideosTimeFlag}, {"offset", "1"}},
                     "User.php")["videoUserFollowList"]
                    .empty());

    // The second type 7 call undoes the first, and the list drops back to one.
    EXPECT_EQ(data({{"type", "7"}, {"vUId", uploader}})["alreadyFollow"], false);
    EXPECT_EQ(data({{"type", "11"}, {"timeFlg", kVideosTimeFlag}, {"offset", "0"}},
                   "User.php")["videoUserFollowList"]
                  .size(),
              1u);
    EXPECT_EQ(video({{"type", "7"}, {"vUId", "9999"}})["code"], 500);
}

TEST_F(VideosTest, FavouritesAreAddedOneAtATimeAndRemovedByAList) {
    const auto a = videoOf("数控车床");
    const auto b = videoOf("宏程序");
    EXPECT_EQ(video({{"type", "8"}, {"vId", a}})["code"], 200);
    // Adding the same favourite twice still answers 200.
    EXPECT_EQ(video({{"type", "8"}, {"vId", a}})["code"], 200) << "again: nothing changes";
    EXPECT_EQ(video({{"type", "8"}, {"vId", b}})["code"], 200);
    EXPECT_EQ(detail(a)["alreadyCollect"], true);
    // Type 15 removes every id in a JSON list; here a quoted id and a bare number are mixed, and
    // both count.
    EXPECT_EQ(video({{"type", "15"}, {"vIds", "[\n  \"" + a + "\",\n  " + b + "\n]"}})["code"],
              200);
    EXPECT_EQ(detail(a)["alreadyCollect"], false);
    EXPECT_EQ(detail(b)["alreadyCollect"], false);
    // Refused lists: empty, an empty array, text that is not JSON, a string that is not an id, and
    // an object instead of an array.
    for (const char* list : {"", "[]", "not json", "[\"x\"]", "{\"vId\": 1}"}) {
        EXPECT_EQ(video({{"type", "15"}, {"vIds", list}})["code"], 500) << list;
    }
    EXPECT_EQ(video({{"type", "8"}, {"vId", "9999"}})["code"], 500);
}

TEST_F(VideosTest, CommentsAndRepliesComeAsGroupsWithTheIdsARepliesNeeds) {
    const auto id = videoOf("数控车床", 1);  // 车外圆的进刀与退刀
    const auto comments = [&] {
        return data({{"type", "12"},
                     {"vId", id},
                     {"timeFlg", kVideosTimeFlag},
                     {"offset", "0"}})["commentAndReply"];
    };
    // Each group is a comment followed by its replies, and the groups come newest first.
    auto groups = comments();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].size(), 1u) << "the newest comment first, without replies";
    const auto& asked = groups[1];
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(keyList(asked[0]), (std::vector<std::string>{"content", "from", "id", "time"}));
    EXPECT_EQ(keyList(asked[0]["from"]),
              (std::vector<std::string>{"fromId", "uIcon", "uId", "uName"}));
    EXPECT_EQ(asked[0]["from"]["uName"], "学徒小陈");
    // A comment's fromId equals its own id. A reply carries its comment's id under id and its own
    // id under fromId.
    EXPECT_EQ(asked[0]["from"]["fromId"], asked[0]["id"]);
    EXPECT_EQ(asked[1]["from"]["uName"], "数控小李");
    EXPECT_EQ(asked[1]["to"]["uName"], "学徒小陈");
    EXPECT_EQ(asked[1]["id"], asked[0]["id"]) << "a reply carries its comment's id";
    EXPECT_NE(asked[1]["from"]["fromId"], asked[0]["id"]);
    EXPECT_EQ(asked[2]["from"]["uName"], devserver::demo::kName);

    // A new comment, then replies to the comment and to a reply.
    std::string text;
    // 50 characters is accepted; 51, or only spaces, is refused.
    for (int i = 0; i < 50; ++i) {
        text += "车";
    }
    EXPECT_EQ(video({{"type", "10"}, {"vId", id}, {"vComContent", text}})["code"], 200);
    EXPECT_EQ(video({{"type", "10"}, {"vId", id}, {"vComContent", text + "刀"}})["code"], 500);
    EXPECT_EQ(video({{"type", "10"}, {"vId", id}, {"vComContent", "   "}})["code"], 500);
    groups = comments();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0][0]["content"], text);
    // Three comments: the two there before and the new one, which now heads the groups.
    EXPECT_EQ(detail(id)["commentCount"], "3");

    // Type 11 posts a reply. vComId is the comment, vComRId the entry answered (its fromId),
    // vComRUId that entry's author and vComRRUId the replier. No uId is sent, only the access
    // code.
    const auto reply = [&](const core::Json& entry, const std::string& content,
                           const std::string& by) {
        return post("Video.php", {{"type", "11"},
                                  {"vComId", entry["id"]},
                                  {"vComRId", entry["from"]["fromId"]},
                                  {"vComRUId", entry["from"]["uId"]},
                                  {"vComRRUId", by},
                                  {"vComRContent", content},
                                  {"access_code", demoCode}})["code"];
    };
    // groups[2] is now the group with replies, pushed back by the new comment.
    EXPECT_EQ(reply(groups[2][1], "谢谢指点", demoId), 200);  // to 数控小李's reply
    EXPECT_EQ(reply(groups[2][0], "我也想知道", demoId), 200);
    EXPECT_EQ(reply(groups[2][0], "", demoId), 500);
    // A replier other than the access code's user is refused.
    EXPECT_EQ(reply(groups[2][0], "冒名", "9999"), 500) << "the replier is the caller";
    auto wrongAuthor = groups[2][1];
    wrongAuthor["from"]["uId"] = groups[2][0]["from"]["uId"];
    // A vComRUId that is not the real author of the answered entry is refused.
    EXPECT_EQ(reply(wrongAuthor, "对错人", demoId), 500);
    const auto after = comments()[2];
    // The three entries there before plus the two accepted replies, in the order sent.
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[3]["to"]["uName"], "数控小李");
    EXPECT_EQ(after[3]["content"], "谢谢指点");
    EXPECT_EQ(after[4]["to"]["uName"], "学徒小陈");

    // Comments of a vId that names no video are refused.
    EXPECT_EQ(video({{"type", "12"},
                     {"vId", "9999"},
                     {"timeFlg", kVideosTimeFlag},
                     {"offset", "0"}})["code"],
              500);
}

}  // namespace
}  // namespace devserver_test
