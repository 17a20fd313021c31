// The server against the protocol table: every operation of the table has its handler,
// registered with that same entry, and a handler reads only the fields its entry names.
#include "LocalServer.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "protocol/Operations.h"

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

#ifndef NDEBUG
using ProtocolRequestDeathTest = LocalServer;

// A handler reading a field its entry does not name is a programming error a debug build stops at.
TEST_F(ProtocolRequestDeathTest, AFieldTheEntryDoesNotNameStopsADebugBuild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    devserver::Request request(std::string(protocol::user::kFollowers.script),
                               {{"type", "6"}, {"vId", "3"}}, {}, server_->services(),
                               server_->baseUrl());
    request.setOperation(&protocol::user::kFollowers);
    EXPECT_DEATH(request.text("vId"), "User.php type 6 reads the field \"vId\"");
    EXPECT_DEATH(request.file("uIcon"), "reads the field \"uIcon\"");
}
#endif

}  // namespace
}  // namespace devserver_test
