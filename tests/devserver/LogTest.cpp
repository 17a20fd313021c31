// The server's log: stamped lines in a file that is set aside past its size, a few kept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "devserver/Log.h"
#include "platform/core/Files.h"
#include "support/TempHome.h"

namespace devserver_test {
namespace {

TEST(ServerLog, TheFileIsSetAsideBySizeKeepingAFewOwnerOnly) {
    testing_support::TempDir temp;
    const auto file = temp.path() / "logs" / "devserver.log";
    {
        devserver::Log log(file, nullptr, {.fileBytes = 2000, .keptFiles = 2});
        ASSERT_TRUE(log.ok());
        for (int i = 1; i <= 500; ++i) {
            log.line("sms to 13800000000: " + std::to_string(100000 + i) +
                     " (valid for 10 minutes)");
        }
    }
    const auto dir = temp.path() / "logs";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
        EXPECT_LE(entry.file_size(), 2000u) << names.back();
        struct stat info {};
        ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << names.back();
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"devserver.1.log", "devserver.2.log", "devserver.log"}));

    // The newest lines are in the file itself, whole and stamped, the older ones before them.
    const std::string newest = core::readFile(file).value_or("");
    EXPECT_TRUE(newest.ends_with("sms to 13800000000: 100500 (valid for 10 minutes)\n"));
    EXPECT_TRUE(std::regex_search(
        newest, std::regex("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} sms to ")));
    const std::string older = core::readFile(dir / "devserver.1.log").value_or("");
    EXPECT_TRUE(older.ends_with("\n"));
    EXPECT_NE(older.find("sms to"), std::string::npos);

    // A server started again appends to what is there.
    const auto before = std::filesystem::file_size(file);
    devserver::Log again(file, nullptr, {.fileBytes = 4000, .keptFiles = 2});
    again.line("seeded accounts");
    EXPECT_GT(std::filesystem::file_size(file), before);
}

}  // namespace
}  // namespace devserver_test
