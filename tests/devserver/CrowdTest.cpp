// A hostile crowd against the server, each attack small: a normal client from another address is
// still answered, and what the attackers hold (connections, memory, disk, hashes, guesses) stays
// within its bound.
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>

#include "LocalServer.h"
#include "devserver/HashPool.h"
#include "devserver/seed/DemoAccount.h"
#include "platform/core/Files.h"

namespace devserver_test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kUrlEncoded = "application/x-www-form-urlencoded";
constexpr const char* kProbeAddress = "127.0.0.9";

std::string formHead(const std::string& script, std::size_t length,
                     const std::string& contentType = kUrlEncoded) {
    return "POST /tornivoApp/api/" + script +
           " HTTP/1.1\r\nHost: x\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

// Waits until `done` holds; false when it does not within ten seconds.
bool eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class Crowd : public LocalServer {
  protected:
    explicit Crowd(devserver::ConnectionLimits limits, devserver::Bounds bounds = {})
        : LocalServer(limits, bounds) {}
    std::string log() const { return core::readFile(temp_.path() / "server.log").value_or(""); }
    // A page fetched from the probe's own address.
    int probe() {
        RawConnection connection(server_->port(), kProbeAddress);
        connection.send("GET /ds/123/cjwt.html HTTP/1.1\r\nHost: x\r\n\r\n");
        return statusOf(connection.readReply(10));
    }
    // The fields of a signed-in multipart upload of the demo account's avatar, and the head of
    // its file part.
    std::string avatarUploadStart(const core::Json& user) {
        std::string parts;
        for (const auto& [name, value] : {std::pair<std::string, std::string>{"type", "1"},
                                          {"access_code", user["accessCode"]},
                                          {"uId", user["userId"].get<std::string>()}}) {
            parts += "--fence\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
                     value + "\r\n";
        }
        return parts +
               "--fence\r\nContent-Disposition: form-data; name=\"uIcon\"; filename=\"png\"\r\n"
               "Content-Type: image/png\r\n\r\n";
    }
};

// Heads and bodies that trickle: each is cut once it is late, whatever its address, and a new
// client is answered meanwhile.
class SlowSenders : public Crowd {
  protected:
    SlowSenders()
        : Crowd({.ioThreads = 1,
                 .connections = 12,
                 .connectionsPerAddress = 4,
                 .idleTime = std::chrono::seconds(30),
                 .headTime = std::chrono::seconds(1),
                 .bodyBytesPerSecond = 1024}) {}
};

TEST_F(SlowSenders, AreCutInSecondsAndANewClientIsAnsweredMeanwhile) {
    struct Slow {
        const char* name;
        std::string opening;
        std::string dribble;  // a byte or so at a time, more often than the idle time
    };
    const Slow kinds[] = {
        {"a head that never ends", "GET /ds/123/zcsm.html HTTP/1.1\r\nHost: x\r\n", "X: 1\r\n"},
        {"a body below the rate", formHead("User.php", 100'000) + "type=", "a"},
        {"a body fast at first, then stalled",
         formHead("User.php", 1'000'000) + "type=99&a=" + std::string(1500, 'a'), "a"},
    };
    // Two of each from two addresses: past three quarters of the 12 connections the server is
    // pressed, and with the probe's it is near full.
    std::vector<std::pair<const Slow*, std::unique_ptr<RawConnection>>> held;
    for (int round = 0; round < 3; ++round) {
        for (const auto& kind : kinds) {
            held.emplace_back(&kind, std::make_unique<RawConnection>(
                                         server_->port(), "127.0.0." + std::to_string(2 + round)));
            held.back().second->send(kind.opening);
        }
    }
    std::atomic<bool> done = false;
    std::thread dribble([&] {
        while (!done) {
            for (auto& [kind, connection] : held) {
                connection->send(kind->dribble);
            }
            std::this_thread::sleep_for(200ms);
        }
    });
    EXPECT_EQ(probe(), 200);
    for (auto& [kind, connection] : held) {
        SCOPED_TRACE(kind->name);
        EXPECT_TRUE(connection->readUntilClosed(10)) << "cut";
    }
    done = true;
    dribble.join();
    EXPECT_TRUE(eventually([&] { return log().find("slow to send a body") != std::string::npos; }))
        << "the cuts are logged";
    EXPECT_EQ(probe(), 200);
}

// Bodies that hold form fields in memory: within the budget of their address and of the whole
// server, a form past either is answered 503 and closed, and small forms go on.
class HeldForms : public Crowd {
  protected:
    static constexpr std::size_t kField = 180 * 1024;  // 128 KB charged past the free 64 KB
    // Deadlines far off: the held forms stay until the test ends them; one thread reads them, in
    // the order they come.
    HeldForms()
        : Crowd({.ioThreads = 1,
                 .idleTime = std::chrono::seconds(60),
                 .headTime = std::chrono::seconds(60),
                 .formBytes = 1024 * 1024,
                 .formMemory = 192 * 1024,
                 .formMemoryPerAddress = 128 * 1024}) {}
    static std::string bigForm() { return "type=99&a=" + std::string(kField, 'a'); }
};

TEST_F(HeldForms, PastTheBudgetOfTheirAddressOrOfTheServerAreRefused) {
    const std::string form = bigForm();
    // Two held forms from one address: one of them is past the address's budget.
    RawConnection first(server_->port(), "127.0.0.2");
    RawConnection second(server_->port(), "127.0.0.2");
    for (auto* connection : {&first, &second}) {
        connection->send(formHead("User.php", form.size() + 1) + form);
    }
    std::string answer;
    bool firstClosed = false;
    ASSERT_TRUE(eventually([&] {
        firstClosed = first.readUntilClosed(0.02, &answer);
        return firstClosed || second.readUntilClosed(0.02, &answer);
    }));
    EXPECT_EQ(statusOf(answer), 503) << answer.substr(0, 80);
    RawConnection& holding = firstClosed ? second : first;

    // Another address is past the server's budget, a small form is not.
    RawConnection other(server_->port(), "127.0.0.3");
    other.send(formHead("User.php", form.size()) + form);
    answer.clear();
    EXPECT_TRUE(other.readUntilClosed(10, &answer));
    EXPECT_EQ(statusOf(answer), 503);
    EXPECT_EQ(post("User.php", {{"type", "99"}}, kProbeAddress)["code"], 500) << "answered";

    // The held form ends and is answered; its budget goes with it.
    holding.send("a");
    EXPECT_EQ(statusOf(holding.readReply(10)), 200);
    RawConnection again(server_->port(), "127.0.0.3");
    again.send(formHead("User.php", form.size()) + form);
    EXPECT_EQ(statusOf(again.readReply(10)), 200);
    EXPECT_NE(log().find("form memory past its budget"), std::string::npos);
}

// Files kept only for an upload whose caller is checked, within the bound of uploads under way.
class Uploads : public Crowd {
  protected:
    Uploads() : Crowd({.incomingBytes = 1024 * 1024}) {}
    std::filesystem::path incoming() const { return dataDir() / "incoming"; }
};

TEST_F(Uploads, AreWrittenOnlyForACheckedCallerAndWithinTheirBound) {
    const auto user = registerUser("13800004444");
    const std::string kFile(300 * 1024, 'p');
    const std::string kEnd = "\r\n--fence--\r\n";
    const std::string kMultipart = "multipart/form-data; boundary=fence";
    // Refused callers: their files are never written.
    auto signedOut = user;
    signedOut["accessCode"] = "0123";
    const struct {
        const char* name;
        std::string script;
        core::Json user;
    } refused[] = {
        {"an unknown script", "Nothing.php", user},
        {"a retired access code", "User.php", signedOut},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const std::string fields = avatarUploadStart(c.user);
        const std::size_t before = log().size();
        RawConnection connection(server_->port());
        connection.send(formHead(c.script, fields.size() + kFile.size() + kEnd.size(), kMultipart) +
                        fields + kFile.substr(0, 100'000));
        ASSERT_TRUE(eventually([&] {
            return log().find("refused the files of a request", before) != std::string::npos;
        }));
        EXPECT_EQ(filesUnder(incoming()), 0u);
        connection.send(kFile.substr(100'000) + kEnd);
        EXPECT_EQ(statusOf(connection.readReply(10)), 200) << "answered as ever";
    }

    // A checked upload under way takes the whole bound: a second one is refused and closed.
    const std::string fields = avatarUploadStart(user);
    const std::string head =
        formHead("User.php", fields.size() + kFile.size() + kEnd.size(), kMultipart);
    RawConnection first(server_->port());
    first.send(head + fields + kFile.substr(0, 100'000));
    ASSERT_TRUE(eventually([&] { return filesUnder(incoming()) == 1; }));
    RawConnection second(server_->port(), "127.0.0.2");
    second.send(head + fields + kFile.substr(0, 100'000));
    std::string answer;
    EXPECT_TRUE(second.readUntilClosed(10, &answer));
    EXPECT_EQ(statusOf(answer), 503);
    first.send(kFile.substr(100'000) + kEnd);
    const std::string reply = first.readReply(10);
    EXPECT_EQ(statusOf(reply), 200);
    EXPECT_NE(reply.find("\"code\":500"), std::string::npos) << "not a picture, but handled";
}

// The disk's reserve is the data's: an upload that would take it is lost as on a full disk,
// while signing in still works.
class FullDisk : public Crowd {
  protected:
    FullDisk() : Crowd({.diskReserve = std::uint64_t{1} << 62}) {}
};

TEST_F(FullDisk, AnUploadPastTheReserveIsLostAndTheDataStillWritten) {
    const auto user = signIn(devserver::demo::kPhone, devserver::demo::kPassword);
    const auto reply = upload("User.php",
                              {{"type", "1"},
                               {"uId", user["userId"].get<std::string>()},
                               {"access_code", user["accessCode"]}},
                              "uIcon", devserver::encodePng(2, 1, std::vector<uint8_t>(6, 9)));
    EXPECT_EQ(reply["code"], 500) << reply;
    EXPECT_EQ(post("Feedback.php", {{"type", "20"},
                                    {"ssTitle", "t"},
                                    {"ssContent", "满了"},
                                    {"ssHideName", "0"},
                                    {"access_code", user["accessCode"]}})["code"],
              200);
}

// Every worker held by a slow handler, what needs none (a stored file) is answered at once.
TEST(HttpServerTest, AQuickRequestIsAnsweredWhileEveryWorkerIsHeld) {
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    devserver::HttpServer server(
        {.limits = {.workers = 1},
         .fileBytesPerSecond = 0,
         .incomingDir = {},
         .note = {},
         .answersAtOnce = [](const devserver::HttpRequest& r) { return r.method == "GET"; },
         .fileFields = {}},
        [&](devserver::HttpRequest& request) {
            if (request.method == "POST") {
                entered.set_value();
                released.wait();
            }
            return devserver::HttpReply{.body = request.method};
        });
    std::string error;
    ASSERT_TRUE(server.listen("127.0.0.1", 0, error)) << error;
    RawConnection slow(server.port());
    slow.send(formHead("User.php", 6) + "type=1");
    entered.get_future().wait();
    RawConnection quick(server.port());
    quick.send("GET /files/a.png HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(statusOf(quick.readReply(10)), 200);
    release.set_value();
    EXPECT_EQ(statusOf(slow.readReply(10)), 200);
}

// Sign-in guesses: bounded for an account across addresses, but never from its own address,
// and for an address across accounts; right passwords take back their counts.
class Guesses : public Crowd {
  protected:
    Guesses() : Crowd({}, {.accountGuessesPerHour = 3, .addressGuessesPerHour = 4}) {}
    core::Json signInFrom(const std::string& phone, const std::string& address,
                          const std::string& password) {
        return post("Login.php", {{"type", "2"}, {"uMark", phone}, {"uPsd", password}}, address);
    }
};

TEST_F(Guesses, AreBoundedPerAccountAndPerAddressWithoutHoldingTheOwner) {
    constexpr const char* kOwner = "13800005551";
    constexpr const char* kOther = "13800005552";
    registerUser(kOwner);  // from 127.0.0.1, which is then the owner's
    registerUser(kOther);
    struct Step {
        const char* phone;
        const char* from;
        const char* password;
        const char* msg;  // "OK", "FAIL" or "TOO MANY TRIES"
    };
    const Step steps[] = {
        // Successes count for nothing.
        {kOwner, "127.0.0.2", kPassword, "OK"},
        {kOwner, "127.0.0.2", kPassword, "OK"},
        // Three guesses from new addresses: the account's bound.
        {kOwner, "127.0.0.3", "wrong-1", "FAIL"},
        {kOwner, "127.0.0.4", "wrong-2", "FAIL"},
        {kOwner, "127.0.0.5", "wrong-3", "FAIL"},
        {kOwner, "127.0.0.6", "wrong-4", "TOO MANY TRIES"},
        {kOwner, "127.0.0.6", kPassword, "TOO MANY TRIES"},
        // The owner's own addresses are not held.
        {kOwner, "127.0.0.1", kPassword, "OK"},
        {kOwner, "127.0.0.2", kPassword, "OK"},
        // One address across accounts: four wrong ones, then it waits for every account.
        {kOther, "127.0.0.2", "wrong-5", "FAIL"},
        {kOther, "127.0.0.2", "wrong-6", "FAIL"},
        {kOther, "127.0.0.2", "wrong-7", "FAIL"},
        {kOwner, "127.0.0.2", "wrong-8", "FAIL"},
        {kOther, "127.0.0.2", kPassword, "TOO MANY TRIES"},
        {kOwner, "127.0.0.2", kPassword, "TOO MANY TRIES"},
        {kOther, "127.0.0.1", kPassword, "OK"},
    };
    int number = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE("step " + std::to_string(++number));
        const auto reply = signInFrom(step.phone, step.from, step.password);
        EXPECT_EQ(reply["msg"], step.msg) << reply;
    }
    // An hour later both bounds are clear.
    clock_->setWallTime(clock_->wallTime() + 60 * 60);
    EXPECT_EQ(signInFrom(kOwner, "127.0.0.6", kPassword)["msg"], "OK");
    EXPECT_EQ(signInFrom(kOther, "127.0.0.2", kPassword)["msg"], "OK");
}

// A client that left before its hash's turn costs no hash.
TEST_F(Guesses, NoHashIsMadeForAClientThatLeft) {
    registerUser("13800005553");
    const std::string form = "type=2&uMark=13800005553&uPsd=gone-by-then";
    for (int i = 0; i < 4; ++i) {
        RawConnection gone(server_->port(), "127.0.0." + std::to_string(20 + i));
        gone.send(formHead("Login.php", form.size()) + form);
    }
    EXPECT_TRUE(eventually([&] {
        return log().find("skipped a password hash: its client left") != std::string::npos;
    }));
}

class FewTexts : public Crowd {
  protected:
    FewTexts() : Crowd({}, {.textsPerDay = 2}) {}
};

TEST_F(FewTexts, AreBoundedPerAccountAndDay) {
    const auto user = registerUser("13800005554");
    const auto feedback = [&] {
        return post("Feedback.php", {{"type", "20"},
                                     {"ssTitle", "t"},
                                     {"ssContent", "内容"},
                                     {"ssHideName", "0"},
                                     {"access_code", user["accessCode"]}});
    };
    EXPECT_EQ(feedback()["code"], 200);
    EXPECT_EQ(feedback()["code"], 200);
    const auto refused = feedback();
    EXPECT_EQ(refused["msg"], "TOO MANY TRIES") << refused;
    EXPECT_GT(refused["data"]["retryAfter"].get<long long>(), 60 * 60);
    clock_->setWallTime(clock_->wallTime() + 24 * 60 * 60);
    EXPECT_EQ(feedback()["code"], 200);
}

TEST(HashPoolTest, BoundsTheHashesInFlightFromAnAddressAndInAll) {
    devserver::HashPool pool({.threads = 1, .perAddress = 2, .waiting = 2});
    auto a1 = pool.reserve("a");
    auto a2 = pool.reserve("a");
    EXPECT_TRUE(a1 && a2);
    EXPECT_FALSE(pool.reserve("a")) << "past the address's bound";
    auto b1 = pool.reserve("b");
    EXPECT_TRUE(b1);
    EXPECT_FALSE(pool.reserve("c")) << "past the pool's";
    a1.reset();
    EXPECT_TRUE(pool.reserve("c")) << "a place given back";

    bool ran = false;
    EXPECT_EQ(pool.run(
                  *a2, [] { return true; }, [&] { ran = true; }),
              devserver::HashPool::Outcome::Gone);
    EXPECT_FALSE(ran);
    EXPECT_EQ(pool.run(
                  *a2, [] { return false; }, [&] { ran = true; }),
              devserver::HashPool::Outcome::Done);
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace devserver_test
