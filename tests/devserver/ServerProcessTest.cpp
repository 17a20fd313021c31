// The server as a program: started on a port another one holds, it says so and leaves.

#include <chrono>
#include <regex>
#include <thread>

#include "LocalServer.h"
#include "support/ChildProcess.h"

namespace devserver_test {
namespace {

using namespace std::chrono_literals;

constexpr double kStartSeconds = 30;

// A data folder seeded by the server in this process, where the demo movies are made once for
// every test: the program then starts without seeding.
std::filesystem::path seededData(const std::filesystem::path& dataDir) {
    std::string error;
    auto server = devserver::Server::create(
        {.dataDir = dataDir, .echo = false, .passwordHashing = devserver::PasswordHashing::Fast},
        devserver::Router::builtIn(), error);
    EXPECT_TRUE(server) << error;
    return dataDir;
}

// tornivo-devserver on `dataDir`, and the port it printed (0 when it did not start).
struct Program {
    explicit Program(const std::filesystem::path& dataDir, int askedPort = 0)
        : process({TORNIVO_DEVSERVER_BINARY, "--port", std::to_string(askedPort), "--data",
                   dataDir.string(), "--fast-password-hashing"},
                  {{"TORNIVO_HOME", (dataDir.parent_path() / "home").string()}}) {
        const std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)");
        std::smatch match;
        if (process.waitForOutput(
                [&](const std::string& out) { return std::regex_search(out, listening); },
                kStartSeconds)) {
            const std::string out = process.output();
            std::regex_search(out, match, listening);
            port = std::stoi(match[1].str());
        }
    }
    testing_support::ChildProcess process;
    int port = 0;
};

TEST(ServerProcess, ASecondServerOnAPortInUseSaysSoAndLeaves) {
    testing_support::TempDir temp;
    Program first(seededData(temp.path() / "data"));
    ASSERT_NE(first.port, 0) << first.process.output();

    Program second(temp.path() / "other", first.port);
    EXPECT_EQ(second.process.wait(kStartSeconds), 1);
    EXPECT_NE(second.process.output().find("port " + std::to_string(first.port) + " "),
              std::string::npos)
        << second.process.output();
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "other" / "files" / "videos"))
        << "it left before seeding";

    RawConnection plain(first.port);
    plain.send("GET /ds/123/zcsm.html HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(statusOf(plain.readReply(5)), 200) << "the first one serves on";
}

}  // namespace
}  // namespace devserver_test
