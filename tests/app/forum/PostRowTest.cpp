// The post record and the post row: the tags, the fill and the height rule (the reading of a
// reply's entry is the protocol's, tested with it).
#include <gtest/gtest.h>

#include "forum/ExchangeModel.h"
#include "forum/UserSubjectTableCell.h"
#include "support/Harness.h"

namespace {

using testing_support::HarnessTest;

// Line heights of the stand-in text system: 1.2 font sizes; a Chinese character is as wide as
// the font size, so 20 of them fill a title line (345 points) and 21 a summary line.
constexpr double kTitleLine = 17 * 1.2;
constexpr double kSummaryLine = 16 * 1.2;

// Builds a string of `times` copies, used to fill exact numbers of title or summary lines.
std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// A post as a list receives it from the reply.
ExchangeModel record(const core::Json& entry) {
    // Reads the JSON through protocol::readRecord, the same path a list reply takes, and then
    // wraps the result in the model the row reads.
    return ExchangeModel(protocol::readRecord<protocol::Post>(entry));
}
// A value that is not an array reads as no tags, as the "junk" case below shows.
std::vector<protocol::SkillTag> tags(const core::Json& list) {
    std::vector<protocol::SkillTag> read;
    protocol::readInto(list, read);
    return read;
}

// artCommentCount is a number here while the other counts are strings. The fill test below expects
// it shown as "  4" all the same.
core::Json post(const std::string& title, const std::string& summary,
                const std::string& pictures = "") {
    return {{"artId", "9"},          {"uId", "3"},
            {"uName", "螺纹王师傅"}, {"artTitle", title},
            {"artSummary", summary}, {"artPicURL", pictures},
            {"artStarCount", "12"},  {"artCommentCount", 4},
            {"artViewCount", "130"}, {"artCreateTime", "2020-01-01 00:00:00"}};
}

// Each tag is written as "#name#" followed by a blank, and the last blank is kept.
TEST(PostRecord, TagsReadHashNameHashBlankEach) {
    EXPECT_EQ(postTagsText(tags(core::Json::parse(R"([{"isuName":"A"},{"isuName":"B"}])"))),
              "#A# #B# ");
    EXPECT_EQ(postTagsText(tags(core::Json::array())), "");
    EXPECT_EQ(postTagsText(tags("junk")), "");
}

class PostRow : public HarnessTest {};

// Height is the title lines × kTitleLine, plus the summary lines × kSummaryLine capped at 57.5,
// plus 131.5, or 216.5 when there are pictures. 21 characters take two title lines. 64 summary
// characters take four lines (76.8), which are capped. A picture map that is empty or not JSON
// counts as no pictures.
TEST_F(PostRow, HeightsFollowTheRule) {
    const std::string oneTitleLine = "数控车床";
    const std::string twoTitleLines = repeated("车", 21);
    const std::string oneSummaryLine = "螺纹车削";
    const std::string fourSummaryLines = repeated("削", 21 * 3 + 1);
    const std::string pictures = R"({"图片0":"http://127.0.0.1:9/a.png"})";
    struct Case {
        const char* what;
        core::Json post;
        double height;
    };
    const Case cases[] = {
        {"no pictures", post(oneTitleLine, oneSummaryLine), kTitleLine + kSummaryLine + 131.5},
        {"pictures", post(oneTitleLine, oneSummaryLine, pictures),
         kTitleLine + kSummaryLine + 216.5},
        {"the summary adds at most 57.5", post(oneTitleLine, fourSummaryLines, pictures),
         kTitleLine + 57.5 + 216.5},
        {"the title is never capped", post(twoTitleLines, oneSummaryLine),
         2 * kTitleLine + kSummaryLine + 131.5},
        {"nothing but the fixed parts", post("", ""), 131.5},
        {"an empty picture map", post(oneTitleLine, "", "{}"), kTitleLine + 131.5},
        {"a picture map that is not JSON", post(oneTitleLine, "", "{\"图片0\":"),
         kTitleLine + 131.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(UserSubjectTableCell::calcCellHeight(record(c.post)), c.height);
    }
}

// Counts are shown after two spaces. Filling a reused row must hide thumbnails and reset the
// picture row left over from the earlier post.
TEST_F(PostRow, AFillShowsThePostAndNothingOfTheOneBefore) {
    auto cell = UserSubjectTableCell::cell();
    const auto one = post("一张图", "摘要", R"({"图片0":"http://127.0.0.1:9/0.png"})");
    cell->parseData(record(one));
    EXPECT_EQ(cell->userNameLabel()->text(), "螺纹王师傅");
    EXPECT_EQ(cell->bbsStarBtn()->currentTitle(), "  12");
    EXPECT_EQ(cell->bbsCommentBtn()->currentTitle(), "  4");
    EXPECT_EQ(cell->watchNumberBtn()->currentTitle(), "  130");
    EXPECT_EQ(cell->bbsTags()->text(), "");
    EXPECT_EQ(cell->imgU(), std::vector<std::string>{"http://127.0.0.1:9/0.png"});
    EXPECT_FALSE(cell->bbsImgs()[0]->isHidden());
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_TRUE(cell->bbsImgs()[i]->isHidden()) << i;
    }
    EXPECT_EQ(cell->bbsImageHeight(), UserSubjectTableCell::kThumbnailRowHeight);
    // The row sizes its own frame to the height the static rule gives for the same record.
    EXPECT_EQ(cell->frame().height(), UserSubjectTableCell::calcCellHeight(record(one)));

    // Reused for a post without pictures, then for one with five.
    cell->parseData(record(post("无图", "摘要")));
    EXPECT_EQ(cell->bbsImageHeight(), 0);
    // btnMarinPhoto is 4.5 without pictures and 10 with them.
    EXPECT_EQ(cell->btnMarinPhoto(), 4.5);
    for (const auto& thumbnail : cell->bbsImgs()) {
        EXPECT_TRUE(thumbnail->isHidden());
    }
    core::Json five = post("五张图", "摘要");
    core::Json map = core::Json::object();
    for (int i = 0; i < 5; ++i) {
        map["图片" + std::to_string(i)] = "http://127.0.0.1:9/" + std::to_string(i) + ".png";
    }
    five["artPicURL"] = map.dump();
    five["artIsu"] = core::Json::parse(R"([{"isuName":"A"},{"isuName":"B"}])");
    cell->parseData(record(five));
    EXPECT_EQ(cell->bbsImageHeight(), UserSubjectTableCell::kThumbnailRowHeight);
    EXPECT_EQ(cell->btnMarinPhoto(), 10);
    // imgU keeps all five addresses while all four thumbnails show.
    EXPECT_EQ(cell->imgU().size(), 5u);
    for (const auto& thumbnail : cell->bbsImgs()) {
        EXPECT_FALSE(thumbnail->isHidden());
    }
    EXPECT_EQ(cell->bbsTags()->text(), "#A# #B# ");
    // Thumbnail tags are 10001 plus the index, so the third thumbnail is 10003.
    EXPECT_EQ(cell->bbsImgs()[2]->tag(), 10003);
}

// Once a user id is set, and here it is the post author's "3", the record's starred and focused
// flags no longer select the buttons.
TEST_F(PostRow, InAUsersListTheHostingScreenOwnsTheButtonStates) {
    auto starred = post("标题", "摘要");
    starred["alreadyStarred"] = true;
    starred["artIsFocused"] = true;

    auto forum = UserSubjectTableCell::cell();
    forum->parseData(record(starred));
    EXPECT_TRUE(forum->bbsStarBtn()->isSelected());
    EXPECT_TRUE(forum->bbsConcernBtn()->isSelected());

    auto own = UserSubjectTableCell::cell();
    own->setUserId("3");
    own->parseData(record(starred));
    EXPECT_FALSE(own->bbsStarBtn()->isSelected());
    EXPECT_FALSE(own->bbsConcernBtn()->isSelected());
    // Its copy is its own: changing the list's record changes nothing in the row.
    auto list = std::make_shared<ExchangeModel>(record(starred));
    own->parseData(*list);
    list->artTitle = "改了";
    // parseData keeps its own copy, so a later edit to the list's record does not reach the row.
    EXPECT_EQ(own->receiveModel()->artTitle, "标题");
}

}  // namespace
