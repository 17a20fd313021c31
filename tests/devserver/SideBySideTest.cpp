// Requests on the server's workers do not wait for each other: a read parked in the middle of its
// rows, or a write holding the data's write lock, leaves every other read answered, and a write
// waits for the other write rather than fails.
#include <future>
#include <thread>

#include "LocalServer.h"
#include "devserver/Request.h"
#include "devserver/Store.h"
#include "devserver/seed/DemoAccount.h"

namespace devserver_test {
namespace {

// Two operations of this test's own: a read that stops after its first row, and a write whose
// transaction stays open, each until the test lets it go.
constexpr protocol::Operation kParkedRead{
    .script = "Parked.php", .type = 1, .access = protocol::Access::Public};
constexpr protocol::Operation kParkedWrite{
    .script = "Parked.php", .type = 2, .access = protocol::Access::Public};

Parking* parking = nullptr;

const devserver::Router& routerWithParkedOperations() {
    static const devserver::Router router = [] {
        devserver::Router built = devserver::Router::builtIn();
        built.add({
            {&kParkedRead,
             [](devserver::Request& request) {
                 auto rows = request.store().db().executeQuery("select name from users");
                 std::int64_t seen = rows.next() ? 1 : 0;
                 parking->park();
                 while (rows.next()) {
                     ++seen;
                 }
                 return devserver::Reply::ok({{"seen", seen}});
             }},
            {&kParkedWrite,
             [](devserver::Request& request) {
                 auto& db = request.store().db();
                 sql::Transaction tx(db);
                 const bool wrote =
                     tx && db.executeUpdate("update users set name = '停车' where phone = ?",
                                            {devserver::demo::kPhone});
                 parking->park();
                 return wrote && tx.commit() ? devserver::Reply::ok()
                                             : devserver::Reply::fail("not written");
             }},
        });
        return built;
    }();
    return router;
}

class SideBySideTest : public LocalServer {
  protected:
    SideBySideTest() : LocalServer({}, {}, 0, routerWithParkedOperations()) {
        parking = &parked_;
        const auto demo = signIn(devserver::demo::kPhone, devserver::demo::kPassword);
        demoId = demo["userId"].get<std::string>();
        demoCode = demo["accessCode"];
    }
    ~SideBySideTest() override { parking = nullptr; }

    // Starts the parked operation on a connection of its own; returns once it has parked.
    std::future<core::Json> park(const protocol::Operation& operation) {
        auto reply = std::async(std::launch::async, [this, &operation] {
            httplib::Client client(server_->baseUrl());
            client.set_read_timeout(60, 0);
            const auto result =
                client.Post("/tornivoApp/api/Parked.php",
                            httplib::Params{{"type", std::to_string(operation.type)}});
            return result ? core::parseJson(result->body).value_or(nullptr) : core::Json();
        });
        parked_.parked.get_future().wait();
        return reply;
    }
    core::Json rename(const std::string& name) {
        return post("User.php",
                    {{"type", "2"}, {"uId", demoId}, {"uName", name}, {"access_code", demoCode}});
    }
    std::string demoName() {
        return post("User.php", {{"type", "9"},
                                 {"uId", demoId},
                                 {"access_code", demoCode}})["data"]["userCenterInfo"]["uName"];
    }

    Parking parked_;
    std::string demoId;
    std::string demoCode;
};

// Were requests one at a time, each of these would wait (past the client's timeout) for the
// parked read, which is let go only after them.
TEST_F(SideBySideTest, AReadParkedInItsRowsHoldsNoOtherReadOrWriteUp) {
    auto parked = park(kParkedRead);
    EXPECT_EQ(rename("车工老周")["code"], 200);
    EXPECT_EQ(demoName(), "车工老周") << "the write is seen at once";
    EXPECT_EQ(post("Manage.php", {{"type", "3"}, {"access_code", demoCode}})["code"], 200);
    parked_.release.set_value();
    const auto reply = parked.get();
    ASSERT_EQ(reply["code"], 200) << reply;
    EXPECT_GT(reply["data"]["seen"], 1);
}

TEST_F(SideBySideTest, AWriteHoldingTheLockHoldsNoReadUpAndTheNextWriteWaitsForIt) {
    auto parked = park(kParkedWrite);
    // Reads see the data as it was before the open transaction.
    EXPECT_EQ(demoName(), devserver::demo::kName);
    EXPECT_EQ(post("Manage.php", {{"type", "3"}, {"access_code", demoCode}})["code"], 200);
    auto renamed = std::async(std::launch::async, [this] { return rename("车工老周"); });
    parked_.release.set_value();
    EXPECT_EQ(parked.get()["code"], 200);
    EXPECT_EQ(renamed.get()["code"], 200) << "it waited for the lock rather than failing";
    EXPECT_EQ(demoName(), "车工老周");
}

}  // namespace
}  // namespace devserver_test
