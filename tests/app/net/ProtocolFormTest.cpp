// The request layer sending an operation of the protocol table: the form its entry names, with
// the entry's "type", byte for byte what the same fields posted to the script by hand give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/RequestHelper.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "protocol/Operations.h"
#include "support/FakeServer.h"
#include "support/Harness.h"
#include "support/RequestLayerTesting.h"

using testing_support::FakeServer;

namespace {

// Fixture that points the "server" setting at its fake server and stores the access code "ac1", so
// every send in these tests goes to the fake server and carries the same code, whether typed or by
// hand.
class ProtocolFormTest : public testing_support::HarnessTest {
  protected:
    ProtocolFormTest() {
        // The fake server member is already constructed when this body runs, so its base URL is
        // valid here.
        core::Settings::shared().set("server", server.baseUrl());
        core::UserDefaults::standard().setObject("ac1", "accesscode");
    }

    // Sends and returns what the server received.
    testing_support::RecordedRequest received(const std::function<void(bool& done)>& send) {
        // With the earlier requests dropped, the request returned below can only come from this
        // send, not from the previous call.
        server.forgetRequests();
        bool done = false;
        send(done);
        // The send's callbacks set done and the harness runs until then. A send that never calls
        // back is recorded as a failure, and the last request is still returned.
        EXPECT_TRUE(harness.runUntil([&] { return done; }));
        return server.lastRequest();
    }

    FakeServer server;
};

TEST_F(ProtocolFormTest, AnOperationSendsItsTypeAndTheSameBytesAsItsScriptByHand) {
    // Every type posted to either script gets a reply, so both sends of each case call back.
    server.answerAll(protocol::kUserScript);
    server.answerAll(protocol::kArticleScript);
    // Followers is sent with and without its optional otherUId. The last case's value holds
    // non-ASCII text, "&" and "=", so the encoding of both sends is compared too.
    const struct {
        const protocol::Operation& operation;
        core::Json fields;
    } cases[] = {
        {protocol::user::kFollowers,
         {{"uId", "7"}, {"timeFlg", "2026-01-02 10:20:30:456"}, {"offset", 2}, {"otherUId", "9"}}},
        {protocol::user::kFollowers,
         {{"uId", "7"}, {"timeFlg", "2026-01-02 10:20:30:456"}, {"offset", 0}}},
        {protocol::article::kDeleteComment, {{"uId", "7"}, {"artAnsId", "31"}}},
        {protocol::article::kStarComment, {{"uId", "7"}, {"artComId", "李 & 王=1"}}},
    };
    for (const auto& c : cases) {
        const auto typed = received([&](bool& done) {
            // A copy, because the layer writes into the fields it is given; the checks below read
            // what it wrote.
            core::Json fields = c.fields;
            RequestLayerTesting::postUrl(
                c.operation, fields, [&](const core::Json&) { done = true; },
                [&](int, const std::string&) { done = true; }, false);
            // The caller sees the fields as sent, as with the script by hand.
            EXPECT_EQ(fields["type"], c.operation.type);
            EXPECT_EQ(fields["access_code"], "ac1");
        });
        const auto byHand = received([&](bool& done) {
            core::Json fields = c.fields;
            // By hand, the caller sets the type itself and posts to the entry's script by name.
            fields["type"] = c.operation.type;
            RequestLayerTesting::postUrl(
                c.operation.script, fields, [&](const core::Json&) { done = true; },
                [&](int, const std::string&) { done = true; }, false);
        });
        EXPECT_EQ(typed.path, "/tornivoApp/api/" + std::string(c.operation.script));
        EXPECT_EQ(typed.path, byHand.path);
        // Byte-equal bodies mean the typed path adds only the type, with the same access code,
        // field order and encoding.
        EXPECT_EQ(typed.body, byHand.body);
        EXPECT_EQ(typed.field("type"), std::to_string(c.operation.type));
    }
}

TEST_F(ProtocolFormTest, AnUploadSendsItsTypeAndTheSameFieldsAsItsScriptByHand) {
    server.answerAll(protocol::kUserScript);
    // Builds one upload of the same three-byte file, either through the change-avatar entry or by
    // hand to its script with the type set by the caller.
    const auto send = [&](bool typed) {
        return received([&](bool& done) {
            core::Json fields = {{"uId", "7"}};
            if (!typed) {
                fields["type"] = protocol::user::kChangeAvatar.type;
            }
            const RequestHelper::Success success = [&](const core::Json&) { done = true; };
            const RequestHelper::Failure failure = [&](int, const std::string&) { done = true; };
            std::vector<RequestHelper::UploadFile> files = {std::vector<std::uint8_t>{1, 2, 3}};
            if (typed) {
                RequestLayerTesting::uploadFilesUrl(protocol::user::kChangeAvatar, "uIcon", fields,
                                                    std::move(files), success, failure, false);
            } else {
                RequestLayerTesting::uploadFilesUrl(protocol::user::kChangeAvatar.script, "uIcon",
                                                    fields, std::move(files), success, failure,
                                                    false);
            }
        });
    };
    const auto typed = send(true);
    const auto byHand = send(false);
    // The uploads are compared by parsed fields and file bytes, not as raw multipart bodies.
    EXPECT_EQ(typed.fields, byHand.fields);
    // The entry's type reaches the server as the text "1".
    EXPECT_EQ(typed.field("type"), "1");
    ASSERT_EQ(typed.files.size(), 1u);
    EXPECT_EQ(typed.files[0].name, "uIcon");
    EXPECT_EQ(typed.files[0].bytes, byHand.files[0].bytes);
}

#ifndef NDEBUG
using ProtocolFormDeathTest = ProtocolFormTest;

// A form that is not its operation's own is a programming error that a debug build stops at,
// before anything is sent.
TEST_F(ProtocolFormDeathTest, AFormItsEntryDoesNotNameStopsADebugBuild) {
    // The threadsafe style runs each death statement in a newly started copy of the test binary,
    // instead of forking the running process along with the harness's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The callbacks are empty because the process must stop before any of them could run.
    const auto post = [](const protocol::Operation& operation, core::Json fields) {
        RequestLayerTesting::postUrl(operation, fields, {}, {}, false);
    };
    // Sign-in given a uId, a field its entry does not send.
    EXPECT_DEATH(
        post(protocol::login::kSignIn, {{"uMark", "13600001111"}, {"uPsd", "x"}, {"uId", "7"}}),
        "Login.php type 2 does not send the field \"uId\"");
    // Change-sex without uSex, the field its entry requires.
    EXPECT_DEATH(post(protocol::user::kChangeSex, {{"uId", "7"}}),
                 "User.php type 3 misses the field \"uSex\"");
    // An upload under a file name the entry does not name. The brackets are escaped because the
    // expected message is matched as a regular expression.
    EXPECT_DEATH(RequestLayerTesting::uploadFilesUrl(protocol::user::kChangeAvatar, "artPics[]",
                                                     core::Json{{"uId", "7"}}, {}, {}, {}, false),
                 "User.php type 1 does not send the file \"artPics\\[\\]\"");
}
#endif

}  // namespace
