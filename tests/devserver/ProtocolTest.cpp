// The server against the protocol table: every operation of the table has its handler,
// registered with that same entry, a handler reads only the fields its entry names, and its
// replies are the records the app reads them into.
#include <gmock/gmock.h>

#include <array>
#include <utility>

#include "LocalServer.h"
#include "devserver/Log.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Store.h"
#include "protocol/Operations.h"
#include "protocol/Replies.h"
#include "support/ReplySamples.h"

namespace devserver_test {
namespace {

TEST(ProtocolTable, EveryOperationHasAHandlerRegisteredWithItsEntry) {
    const auto& router = devserver::Router::builtIn();
    for (const protocol::Operation* entry : protocol::kOperations) {
        const auto* operation = router.find(entry->script, entry->type);
        ASSERT_NE(operation, nullptr) << entry->script << " type " << entry->type;
        // The same entry: the same fields, files, caller field and access.
        EXPECT_EQ(operation->entry, entry) << entry->script << " type " << entry->type;
        EXPECT_TRUE(operation->handler);
    }
    // Rows can name table entries only, so nothing else is registered; no type is left over.
    for (const auto script : {protocol::kUserScript, protocol::kArticleScript}) {
        for (int type = 0; type < 100; ++type) {
            EXPECT_EQ(router.find(script, type) != nullptr, protocol::find(script, type) != nullptr)
                << script << " type " << type;
        }
    }
}

using ProtocolRequestTest = LocalServer;

TEST_F(ProtocolRequestTest, ARequestDispatchedAsAnEntryReadsItsFields) {
    devserver::Request request(std::string(protocol::user::kFollowers.script),
                               {{"type", "6"}, {"uId", "7"}, {"otherUId", "9"}}, {},
                               server_->services(), server_->baseUrl());
    request.setOperation(&protocol::user::kFollowers);
    EXPECT_EQ(request.type(), 6);
    EXPECT_EQ(request.text("otherUId"), "9");
    EXPECT_FALSE(request.has("offset"));
    EXPECT_EQ(request.text("access_code"), "");
}

// What the strict reading finds wrong with a reply of each operation, in the table's order.
using ReplyCheck = std::vector<std::string> (*)(const core::Json& reply);
template <std::size_t... I>
constexpr auto replyChecks(std::index_sequence<I...>) {
    return std::array<ReplyCheck, sizeof...(I)>{
        &protocol::dataProblems<protocol::Reply<*protocol::kOperations[I]>>...};
}

using ProtocolReplyTest = LocalServer;

// Each operation's replies hold every member of the record the app reads them into, each of its
// kind, and no key that the record does not name: the server's reply builders and the app's
// records are one description.
TEST_F(ProtocolReplyTest, EveryReplyIsTheRecordTheAppReadsItInto) {
    const auto samples = testing_support::recordReplySamples(
        {server_->baseUrl(), kQQKey,
         [this](const std::string& phone) { return lastSmsCode(phone); }});
    constexpr auto checks = replyChecks(std::make_index_sequence<protocol::kOperations.size()>());
    for (std::size_t i = 0; i < protocol::kOperations.size(); ++i) {
        const auto* entry = protocol::kOperations[i];
        SCOPED_TRACE(std::string(entry->script) + " type " + std::to_string(entry->type));
        const auto found = samples.find(entry);
        ASSERT_NE(found, samples.end()) << "no reply recorded";
        for (const auto& reply : found->second) {
            EXPECT_THAT(checks[i](reply), ::testing::IsEmpty()) << reply.dump();
        }
    }
}

// The strict reading names what a reply lacks, holds as another kind, or holds besides.
TEST(ProtocolReplies, TheStrictReadingNamesEachDifference) {
    const auto reply = core::Json::parse(R"({"code": 200, "data": {"artComReply": {
        "article": {"artId": 5, "uName": ["a"], "artIsFocused": 1, "extra": true},
        "commentReply": [[{"id": "1", "time": "t", "content": "c", "from": {"uId": "2", "uName": "n"},
                           "to": "someone"}], "junk"]}}})");
    const auto problems = protocol::dataProblems<protocol::article::Detail>(reply);
    for (const char* expected :
         {"data.artComReply.article.uName: array where a text is read",
          "data.artComReply.article.artIsFocused: number where a flag is read",
          "data.artComReply.article.uId: missing",
          "data.artComReply.article.extra: a key no member names",
          "data.artComReply.commentReply[0][0].to: string where an object is read",
          "data.artComReply.commentReply[1]: string where a list is read"}) {
        EXPECT_THAT(problems, ::testing::Contains(std::string(expected)));
    }
    EXPECT_THAT(problems, ::testing::Not(::testing::Contains(::testing::HasSubstr(".artId"))));
    EXPECT_THAT(protocol::dataProblems<protocol::NoData>(core::Json::parse(R"({"code": 200})")),
                ::testing::ElementsAre("data: missing"));
}

#ifndef NDEBUG
// A handler reading a field its entry does not name is a programming error a debug build stops at.
// The request needs the services of an empty store only: a server seeded in each process the death
// test starts would cost seconds.
TEST(ProtocolRequestDeathTest, AFieldTheEntryDoesNotNameStopsADebugBuild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing_support::TempDir folder;
    std::string error;
    const auto store = devserver::Store::open(folder.path() / "data", error);
    ASSERT_TRUE(store) << error;
    devserver::Log log({}, nullptr);
    devserver::Services services{.store = *store,
                                 .log = log,
                                 .clock = std::make_shared<core::ManualClock>(kTestStartTime),
                                 .passwordHashing = devserver::PasswordHashing::Fast,
                                 .qqTokenKey = kQQKey,
                                 .bounds = {}};
    devserver::Request request(std::string(protocol::user::kFollowers.script),
                               {{"type", "6"}, {"vId", "3"}}, {}, services, "http://127.0.0.1:1");
    request.setOperation(&protocol::user::kFollowers);
    EXPECT_DEATH(request.text("vId"), "User.php type 6 reads the field \"vId\"");
    EXPECT_DEATH(request.file("uIcon"), "reads the field \"uIcon\"");
}
#endif

}  // namespace
}  // namespace devserver_test
