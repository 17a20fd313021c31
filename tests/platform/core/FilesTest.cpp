#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/core/Files.h"
#include "support/TempHome.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace

// A writer killed between making its temporary file and the rename leaves the file behind; the
// next write cleans up after writers that no longer run, and never after one that does.
TEST(Files, AtomicWritesCleanUpAfterKilledWriters) {
    testing_support::TempDir dir;
    const fs::path file = dir.path() / "prefs.json";
    const pid_t gone = fork();
    if (gone == 0) {
        _exit(0);
    }
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string goneTemp = "prefs.json.tmp-" + std::to_string(gone);
    const std::string otherGoneTemp = "Tornivo.db.tmp-" + std::to_string(gone);
    const std::string ownTemp = "prefs.json.tmp-" + std::to_string(getpid());
    const std::string runningTemp = "prefs.json.tmp-" + std::to_string(getppid());
    for (const auto& name : {goneTemp, otherGoneTemp, ownTemp, runningTemp}) {
        std::ofstream(dir.path() / name) << "half";
    }

    ASSERT_TRUE(core::writeFileAtomically(file, R"({"a":1})"));
    EXPECT_EQ(core::readFile(file), R"({"a":1})");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"prefs.json", runningTemp}));
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A write over an existing file replaces it whole.
    ASSERT_TRUE(core::writeFileAtomically(file, "2"));
    EXPECT_EQ(core::readFile(file), "2");
    EXPECT_EQ(namesIn(dir.path()).size(), 2u);
}
