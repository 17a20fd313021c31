// A send that carries a key is stored once however often it comes: its repeat (a retry after a
// lost reply) is answered with the first reply and runs nothing, also while the first still runs.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "LocalServer.h"
#include "devserver/Request.h"
#include "devserver/SendKeys.h"
#include "devserver/Store.h"
#include "devserver/seed/DemoAccount.h"
#include "platform/core/Files.h"
#include "support/ServerLog.h"

namespace devserver_test {
namespace {

constexpr const char* kRepeatPhone = "13600002222";
constexpr const char* kOtherPhone = "13600003333";

httplib::Headers keyed(const std::string& key) {
    return {{std::string(protocol::kSendKeyHeader), key}};
}

class RepeatedSendsTest : public LocalServer {
  protected:
    core::Json as(const core::Json& user, const std::string& script, Fields fields,
                  const std::string& key) {
        fields["access_code"] = user["accessCode"];
        return post(script, fields, "", keyed(key));
    }
    std::int64_t count(const std::string& table) {
        auto db = openData();
        auto rows = db.executeQuery("select count(*) as n from " + table);
        return rows.next() ? rows.integer("n") : -1;
    }
    std::string log() const { return core::readFile(temp_.path() / "server.log").value_or(""); }
    std::size_t codesSentTo(const std::string& phone) const {
        return testing_support::smsCodesInLog(log(), phone).size();
    }
};

TEST_F(RepeatedSendsTest, ASendRepeatedWithItsKeyIsStoredOnceAndAnsweredAsTheFirst) {
    const auto me = registerUser(kRepeatPhone);
    const std::string myId = me["userId"].get<std::string>();
    auto db = openData();
    auto firstPost = db.executeQuery("select id from articles order by id limit 1");
    ASSERT_TRUE(firstPost.next());
    const std::string postId = std::to_string(firstPost.integer("id"));
    firstPost.close();

    struct Case {
        const char* script;
        Fields fields;
        const char* table;
    };
    for (const auto& c : std::vector<Case>{
             {"Article.php",
              {{"type", "5"}, {"uId", myId}, {"artId", postId}, {"artComContent", "先查轴承"}},
              "article_comments"},
             {"Feedback.php",
              {{"type", "20"},
               {"ssUId", myId},
               {"ssTitle", ""},
               {"ssContent", "能否加上退刀量?"},
               {"ssHideName", "0"}},
              "feedback"},
         }) {
        const auto before = count(c.table);
        const auto first = as(me, c.script, c.fields, "key-1");
        ASSERT_EQ(first["code"], 200) << c.script << first;
        const auto repeat = as(me, c.script, c.fields, "key-1");
        EXPECT_EQ(repeat, first) << c.script;
        EXPECT_EQ(count(c.table), before + 1) << c.script;
        // Another key is another send, stored again.
        EXPECT_EQ(as(me, c.script, c.fields, "key-2")["code"], 200);
        EXPECT_EQ(count(c.table), before + 2) << c.script;
    }
    EXPECT_NE(log().find("Article.php type 5: 200 (a repeat of a send answered before)"),
              std::string::npos)
        << log();

    // The same key from another user is that user's own send.
    const auto other = registerUser(kOtherPhone);
    const auto before = count("article_comments");
    EXPECT_EQ(as(other, "Article.php",
                 {{"type", "5"},
                  {"uId", other["userId"].get<std::string>()},
                  {"artId", postId},
                  {"artComContent", "先查轴承"}},
                 "key-1")["code"],
              200);
    EXPECT_EQ(count("article_comments"), before + 1);

    // A key longer than the bound is refused, and nothing is stored.
    EXPECT_EQ(as(me, "Article.php",
                 {{"type", "5"}, {"uId", myId}, {"artId", postId}, {"artComContent", "长"}},
                 std::string(protocol::kMaxSendKeyLength + 1, 'k'))["code"],
              500);
    EXPECT_EQ(count("article_comments"), before + 1);
}

// A code asked for again with its key sends no second code and counts none; a refusal is not
// kept, so its repeat runs again. After a day the key is forgotten.
TEST_F(RepeatedSendsTest, AnSmsCodeRepeatedSendsNoSecondCodeAndARefusalRunsAgain) {
    const Fields ask = {{"type", "1"}, {"pNum", kRepeatPhone}};
    ASSERT_EQ(post("MessageCode.php", ask, "", keyed("sms-1"))["code"], 200);
    for (int repeat = 0; repeat < 12; ++repeat) {  // past the bound of 10 codes an hour
        ASSERT_EQ(post("MessageCode.php", ask, "", keyed("sms-1"))["code"], 200) << repeat;
        clock_->advance(61);
    }
    EXPECT_EQ(codesSentTo(kRepeatPhone), 1u);

    // A second code within the minute is refused; the same send a minute later is sent.
    EXPECT_EQ(post("MessageCode.php", {{"type", "1"}, {"pNum", kOtherPhone}}, "", {})["code"], 200);
    EXPECT_EQ(
        post("MessageCode.php", {{"type", "1"}, {"pNum", kOtherPhone}}, "", keyed("sms-2"))["code"],
        500);
    clock_->advance(61);
    EXPECT_EQ(
        post("MessageCode.php", {{"type", "1"}, {"pNum", kOtherPhone}}, "", keyed("sms-2"))["code"],
        200);
    EXPECT_EQ(codesSentTo(kOtherPhone), 2u);

    clock_->advance(devserver::send_keys::kKeptFor);
    EXPECT_EQ(post("MessageCode.php", ask, "", keyed("sms-1"))["code"], 200);
    EXPECT_EQ(codesSentTo(kRepeatPhone), 2u);
}

// An operation of this test's own that creates, and parks until the test lets it go.
constexpr protocol::Operation kParkedSend{
    .script = "Parked.php", .type = 1, .access = protocol::Access::Public, .creates = true};

struct ParkedRuns : Parking {
    std::atomic<int> runs = 0;
};
ParkedRuns* parkedRuns = nullptr;

const devserver::Router& routerWithAParkedSend() {
    static const devserver::Router router = [] {
        devserver::Router built = devserver::Router::builtIn();
        built.add({{&kParkedSend, [](devserver::Request&) {
                        const int run = ++parkedRuns->runs;
                        if (run == 1) {
                            parkedRuns->park();
                        }
                        return devserver::Reply::ok({{"run", run}});
                    }}});
        return built;
    }();
    return router;
}

class RepeatWhileTheFirstRunsTest : public LocalServer {
  protected:
    RepeatWhileTheFirstRunsTest() : LocalServer({}, {}, 0, routerWithAParkedSend()) {
        parkedRuns = &runs_;
    }
    ~RepeatWhileTheFirstRunsTest() override { parkedRuns = nullptr; }

    std::future<core::Json> send(const std::string& key) {
        return std::async(std::launch::async, [this, key] {
            httplib::Client client(server_->baseUrl());
            client.set_read_timeout(60, 0);
            const auto result = client.Post("/tornivoApp/api/Parked.php", keyed(key),
                                            httplib::Params{{"type", "1"}});
            return result ? core::parseJson(result->body).value_or(nullptr) : core::Json();
        });
    }

    ParkedRuns runs_;
};

// The retry comes while the first is still running (a stalled server let go): it waits for the
// first and answers its reply; it never runs beside it.
TEST_F(RepeatWhileTheFirstRunsTest, TheRepeatWaitsForTheFirstAndAnswersItsReply) {
    auto first = send("parked-key");
    runs_.parked.get_future().wait();
    auto repeat = send("parked-key");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server_->services().runningSends->waiting() == 0 && runs_.runs == 1 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(runs_.runs, 1) << "the repeat ran beside the first";
    runs_.release.set_value();
    const auto firstReply = first.get();
    ASSERT_EQ(firstReply["code"], 200) << firstReply;
    EXPECT_EQ(repeat.get(), firstReply);
    EXPECT_EQ(runs_.runs, 1);
    // Another key runs at once.
    EXPECT_EQ(send("another-key").get()["data"]["run"], 2);
}

}  // namespace
}  // namespace devserver_test
