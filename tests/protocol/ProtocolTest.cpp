// The protocol table on its own: each operation named once and well formed, the check of a form
// against its entry, the lengths of typed texts as both sides count them, and the reading and
// writing of replies as records.
#include "protocol/Limits.h"
#include "protocol/Operations.h"
#include "protocol/Replies.h"
#include "protocol/ReplyWriting.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using Names = std::vector<std::string_view>;

TEST(ProtocolTable, EachOperationIsNamedOnceAndWellFormed) {
    std::set<std::pair<std::string_view, int>> seen;
    for (const protocol::Operation* operation : protocol::kOperations) {
        SCOPED_TRACE(std::string(operation->script) + " type " + std::to_string(operation->type));
        EXPECT_TRUE(seen.emplace(operation->script, operation->type).second);
        EXPECT_EQ(protocol::find(operation->script, operation->type), operation);
        EXPECT_TRUE(operation->script.ends_with(".php"));
        EXPECT_GT(operation->type, 0);

        // Each name once, but that a file part may carry a field sent only sometimes.
        std::set<std::string_view> names;
        std::set<std::string_view> sometimes;
        const auto take = [&](std::string_view name, bool optional) {
            EXPECT_FALSE(name.empty());
            EXPECT_NE(name, protocol::kTypeField);
            EXPECT_NE(name, protocol::kAccessCodeField);
            EXPECT_TRUE(names.insert(name).second) << name << " named twice";
            if (optional) {
                sometimes.insert(name);
            }
        };
        protocol::forEachField(operation->fields, take);
        protocol::forEachField(operation->files, [&](std::string_view name, bool optional) {
            EXPECT_FALSE(optional) << name;
            if (!sometimes.contains(name)) {
                take(name, false);
            }
        });
        // A signed-in operation names its caller among the fields it always sends; a public one
        // has none (the server resolves nobody for it).
        if (operation->access == protocol::Access::Public) {
            EXPECT_TRUE(operation->caller.empty());
        } else if (!operation->caller.empty()) {
            bool always = false;
            protocol::forEachField(operation->fields, [&](std::string_view name, bool optional) {
                always = always || (name == operation->caller && !optional);
            });
            EXPECT_TRUE(always) << operation->caller;
        }
    }
    EXPECT_EQ(protocol::find("User.php", 99), nullptr);
    EXPECT_EQ(protocol::find("Other.php", 1), nullptr);
    EXPECT_EQ(&protocol::article::kStarComment, &protocol::article::kDeleteComment);
}

TEST(ProtocolTable, FieldListsReadOptionalNames) {
    std::vector<std::pair<std::string_view, bool>> read;
    protocol::forEachField(
        " uId  timeFlg offset otherUId? ",
        [&](std::string_view name, bool optional) { read.emplace_back(name, optional); });
    EXPECT_EQ(read,
              (std::vector<std::pair<std::string_view, bool>>{
                  {"uId", false}, {"timeFlg", false}, {"offset", false}, {"otherUId", true}}));
    static_assert(protocol::declares(protocol::user::kFollowers, "otherUId"));
    static_assert(protocol::declares(protocol::user::kFollowers, "access_code"));
    static_assert(protocol::declares(protocol::user::kChangeAvatar, "uIcon"));
    static_assert(!protocol::declares(protocol::user::kFollowers, "other"));
    static_assert(!protocol::declares(protocol::user::kFollowers, "otherUId?"));
}

TEST(ProtocolTable, AFormIsCheckedAgainstItsEntry) {
    const struct {
        const protocol::Operation& operation;
        Names fields;
        Names files;
        std::optional<std::string> problem;
    } cases[] = {
        {protocol::user::kFollowers, {"uId", "timeFlg", "offset"}, {}, std::nullopt},
        {protocol::user::kFollowers,
         {"offset", "otherUId", "uId", "timeFlg", "type", "access_code"},
         {},
         std::nullopt},
        {protocol::user::kFollowers,
         {"uId", "offset"},
         {},
         "User.php type 6 misses the field \"timeFlg\""},
        {protocol::user::kFollowers,
         {"uId", "timeFlg", "offset", "vId"},
         {},
         "User.php type 6 does not send the field \"vId\""},
        {protocol::issue::kTags, {}, {}, std::nullopt},
        {protocol::issue::kTags, {"uId"}, {}, "Issue.php type 1 does not send the field \"uId\""},
        {protocol::article::kPublish,
         {"uId", "artTitle", "artContent", "isuIds"},
         {"artPics[]", "artPics[]"},
         std::nullopt},
        {protocol::article::kPublish,
         {"uId", "artTitle", "artContent", "isuIds"},
         {"uIcon"},
         "Article.php type 1 does not send the file \"uIcon\""},
        // A program's text in the form, or as a file part when it is long.
        {protocol::user::kShareProgram, {"uId", "msTitle", "msSource"}, {}, std::nullopt},
        {protocol::user::kShareProgram, {"uId", "msTitle"}, {"msSource"}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(protocol::formProblem(c.operation, c.fields, c.files), c.problem);
    }
}

// A limit counts as its side of the phone does: an emoji is two UTF-16 units but one character;
// bytes that are no UTF-8 count one each, however they break off.
TEST(TextLimits, TextsAreCountedInTheLimitsOwnUnits) {
    using protocol::Counting;
    struct Case {
        std::string_view text;
        std::size_t units, characters;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"G76", 3, 3},
        {"车外圆", 3, 3},
        {"\U0001F529车", 3, 2},
        {"\xE8\xBD", 2, 2},  // a character cut short
        {"a\xFF\x80"
         "b",
         4, 4},                  // bytes that begin nothing
        {"\xF0\x9F\x94", 3, 3},  // four bytes announced, three there
    };
    for (const auto& c : cases) {
        EXPECT_EQ(protocol::textLength(c.text, Counting::Utf16Units), c.units) << c.text;
        EXPECT_EQ(protocol::textLength(c.text, Counting::Characters), c.characters) << c.text;
    }
    const protocol::TextLimit two{2, Counting::Utf16Units};
    EXPECT_TRUE(protocol::fits("ab", two));
    EXPECT_FALSE(protocol::fits("\U0001F529a", two));
    EXPECT_TRUE(protocol::fits("\U0001F529a", protocol::TextLimit{2, Counting::Characters}));
}

// A record takes each member into its field whatever JSON kind the server chose; what it cannot
// take (a missing key, null, an array or object for a single value) leaves the field's default.
TEST(ReplyRecords, EachMemberIsTakenWhateverItsKindOrLeftAtItsDefault) {
    const auto post = protocol::readRecord<protocol::Post>(core::Json::parse(R"({
        "artId": 42, "uName": "车工", "artViewCount": 1.5, "artIsFocused": "1",
        "alreadyStarred": true, "artStarCount": null, "artTitle": ["a"], "artSummary": {"b": 1},
        "artIsu": [{"isuId": "3", "isuName": "数控车床"}, "junk", {"isuName": 7}],
        "unknown": "ignored"})"));
    EXPECT_EQ(post.artId, "42");
    EXPECT_EQ(post.uName, "车工");
    EXPECT_EQ(post.artViewCount, "1.5");
    EXPECT_TRUE(post.artIsFocused);
    EXPECT_TRUE(post.alreadyStarred);
    EXPECT_EQ(post.artStarCount, "");
    EXPECT_EQ(post.artTitle, "");
    EXPECT_EQ(post.artSummary, "");
    ASSERT_EQ(post.artIsu.size(), 2u);
    EXPECT_EQ(post.artIsu[0].isuId, 3);
    EXPECT_EQ(post.artIsu[1].isuName, "7");

    // A flag reads as the platform reads a yes or no.
    for (const auto& [value, yes] :
         std::vector<std::pair<core::Json, bool>>{{false, false},
                                                  {0, false},
                                                  {2, true},
                                                  {"yes", true},
                                                  {"0", false},
                                                  {"", false},
                                                  {" true", true},
                                                  {"no", false},
                                                  {"-01", true},
                                                  {core::Json::array(), false}}) {
        protocol::Post flagged;
        protocol::readInto(core::Json{{"alreadyStarred", value}}, flagged);
        EXPECT_EQ(flagged.alreadyStarred, yes) << value;
    }
    // Something that is no object is an empty record; a list that is none, an empty list.
    EXPECT_EQ(protocol::readRecord<protocol::Post>("junk").artId, "");
    protocol::article::Posts posts;
    protocol::readInto(core::Json{{"articles", "not a list"}}, posts);
    EXPECT_TRUE(posts.articles.empty());
}

// A reply's "data" of any shape gives the operation's record: a missing, null or mistyped "data"
// or member gives its defaults, never a failure.
TEST(ReplyRecords, AnyReplyGivesTheOperationsRecord) {
    for (const char* reply :
         {R"({"code": 200})", R"({"code": 200, "data": null})", R"({"code": 200, "data": 7})",
          R"({"code": 200, "data": "x"})", R"({"code": 200, "data": []})",
          R"({"code": 200, "data": {"videoDetail": null}})",
          R"({"code": 200, "data": {"videoDetail": [1, 2]}})", R"([200])"}) {
        const auto detail =
            protocol::readData<protocol::Reply<protocol::video::kDetail>>(core::Json::parse(reply));
        EXPECT_EQ(detail.videoDetail.vURL, "") << reply;
        EXPECT_FALSE(detail.videoDetail.alreadyCollect) << reply;
    }
    const auto centre = protocol::readData<protocol::Reply<protocol::user::kCentreRecord>>(
        core::Json::parse(R"({"code": 200, "data": {"userCenterInfo": {"folCount": 3}}})"));
    EXPECT_EQ(centre.userCenterInfo.folCount, "3");
    EXPECT_EQ(centre.userCenterInfo.videoFolCount, "0");
    // The user record is also kept whole, as the server sent it.
    const auto user = protocol::readData<protocol::Reply<protocol::login::kSignIn>>(
        core::Json::parse(R"({"code": 200, "data": {"userId": 7, "x": [1]}})"));
    EXPECT_EQ(user.userId, "7");
    EXPECT_EQ(user.record, core::Json::parse(R"({"userId": 7, "x": [1]})"));
    static_assert(std::is_same_v<protocol::Reply<protocol::article::kStarComment>,
                                 protocol::Reply<protocol::article::kDeleteComment>>);
    static_assert(
        std::is_same_v<protocol::Reply<protocol::video::kAddFavourite>, protocol::NoData>);
}

// Fills every member of a record with a value of its own (each list one element long, each
// optional set), so that a member the writer drops or writes under another kind shows.
class Filler {
  public:
    template <class T>
    Filler& operator()(std::string_view, T& field) {
        fill(field);
        return *this;
    }
    template <class T>
    Filler& optional(std::string_view key, T& field) {
        return (*this)(key, field);
    }
    Filler& whole(core::Json&) { return *this; }

  private:
    void fill(std::string& field) { field = "text " + std::to_string(++n_); }
    void fill(long long& field) { field = ++n_; }
    void fill(double& field) { field = ++n_ + 0.5; }
    void fill(bool& field) { field = true; }
    void fill(core::Json& field) { field = {{"sent", ++n_}}; }
    template <class T>
    void fill(std::vector<T>& field) {
        fill(field.emplace_back());
    }
    template <class T>
    void fill(std::optional<T>& field) {
        fill(field.emplace());
    }
    template <protocol::Record T>
    void fill(T& field) {
        field.members(*this);
    }

    long long n_ = 0;
};

template <class Data>
void expectWrittenAsRead(const char* name) {
    SCOPED_TRACE(name);
    Data filled{};
    Filler filler;
    filled.members(filler);
    // Read back, a record is the same record, also one left at its defaults.
    for (const Data& data : {filled, Data{}}) {
        const core::Json written = protocol::writeRecord(data);
        EXPECT_EQ(protocol::writeRecord(protocol::readRecord<Data>(written)), written);
    }
    // Read strictly, every key of a full record is there and of its kind.
    const core::Json written = protocol::writeRecord(filled);
    std::vector<std::string> problems;
    protocol::MemberCheck::check<Data>(written, "data", problems);
    EXPECT_EQ(problems, std::vector<std::string>{}) << written;
}

template <class Data, const protocol::Operation&... Entries, class... Rows>
void expectEachWrittenAsRead(std::tuple<protocol::EntryRow<Data, Entries...>, Rows...>*) {
    expectWrittenAsRead<Data>(typeid(Data).name());
    if constexpr (sizeof...(Rows) > 0) {
        expectEachWrittenAsRead(static_cast<std::tuple<Rows...>*>(nullptr));
    }
}

// Every operation's record, written as the servers write a reply, reads back as it was and holds
// to the strict reading; a member sent only sometimes is left out while it holds nothing.
TEST(ReplyRecords, EachRecordIsWrittenAsItIsRead) {
    expectEachWrittenAsRead(static_cast<protocol::Answers*>(nullptr));

    protocol::ThreadEntry comment;
    comment.id = "4";
    comment.content = "好";
    comment.from.uId = "3";
    comment.from.uName = "王";
    EXPECT_EQ(protocol::writeRecord(comment),
              core::Json::parse(R"({"id": "4", "time": "", "content": "好",
                                    "from": {"uId": "3", "uName": "王"}})"));
    comment.to.uId = "5";
    comment.to.uName = "李";
    comment.artComStarCount = "0";
    EXPECT_EQ(protocol::writeRecord(comment)["to"],
              core::Json::parse(R"({"uId": "5", "uName": "李"})"));
    EXPECT_EQ(protocol::writeRecord(comment)["artComStarCount"], "0");
    EXPECT_EQ(protocol::okReply(protocol::video::Subscription{.alreadyFollow = true}),
              core::Json::parse(R"({"code": 200, "msg": "OK", "data": {"alreadyFollow": true}})"));
}

}  // namespace
