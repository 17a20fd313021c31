/*
 * Checks the storage helpers against the harness's temporary home: user defaults that persist only
 * values set explicitly, in an owner-only file; settings resolved from code, then the environment,
 * then a home file; home folders made on demand; JSON value formatting; and the home chosen when
 * the environment names none. ScopedEnvironment saves and restores the variables a test changes,
 * so later tests see the environment as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/core/Json.h"
#include "platform/core/Paths.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "support/Harness.h"
#include "support/TempHome.h"

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing_support::HarnessTest;

using Storage = HarnessTest;

namespace {

// Sets environment variables (nothing unsets one) and puts them back when it goes.
class ScopedEnvironment {
  public:
    explicit ScopedEnvironment(const std::map<std::string, std::optional<std::string>>& values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            // A variable that was unset is saved as nullopt, so the destructor unsets it again
            // instead of leaving an empty value.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
            set(name, value);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            set(name, value);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    static void set(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

unsigned modeOf(const fs::path& path) {
    // lstat rather than stat, so a symbolic link reports its own mode, not its target's.
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0);
    // Only the permission bits are kept; 0700 means owner-only.
    return info.st_mode & 0777;
}

}  // namespace

TEST_F(Storage, UserDefaultsKeepStoredValuesOnlyAndWriteAnOwnerOnlyFile) {
    auto& defaults = core::UserDefaults::standard();
    // Registered values answer reads, but the reload below shows they are never written to the
    // file.
    defaults.registerDefaults({{"UserAgent", "registered"}, {"tips", "0"}});
    defaults.setObject("abc", "accesscode");
    defaults.setObject(3, "count");
    EXPECT_EQ(defaults.stringForKey("UserAgent"), "registered");
    // A stored integer reads back as its decimal text.
    EXPECT_EQ(defaults.stringForKey("count"), "3");
    EXPECT_EQ(defaults.integerForKey("tips"), 0);
    EXPECT_FALSE(defaults.stringForKey("missing"));
    ASSERT_TRUE(defaults.synchronize());

    struct stat info {};
    ASSERT_EQ(stat(defaults.file().c_str(), &info), 0);
    // 0600: readable and writable by the owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // resetStandard drops the shared instance, so standard() loads again from the file that
    // synchronize wrote.
    core::UserDefaults::resetStandard();
    auto& again = core::UserDefaults::standard();
    EXPECT_EQ(again.stringForKey("accesscode"), "abc");
    EXPECT_TRUE(again.objectForKey("UserAgent").is_null());  // registered values are not stored
    EXPECT_EQ(again.file().parent_path(), harness.home() / "Library" / "Preferences");
}

TEST_F(Storage, SettingsComeFromCodeThenEnvironmentThenTheHomeFile) {
    std::ofstream(harness.home() / "settings.json")
        << R"({"server": "http://file", "push.appKey": "k1"})";
    auto& settings = core::Settings::shared();
    // With nothing set in code or the environment, the home file's value is used.
    EXPECT_EQ(settings.get("server"), "http://file");
    // The environment name here is the key upper-cased, with the dot turned into an underscore,
    // after a fixed prefix.
    EXPECT_EQ(core::Settings::environmentName("push.appKey"), "TORNIVO_PUSH_APPKEY");

    // The environment beats the file while it is set; unsetting it afterwards keeps it from
    // reaching later tests.
    setenv("TORNIVO_PUSH_APPKEY", "from-env", 1);
    EXPECT_EQ(settings.get("push.appKey"), "from-env");
    unsetenv("TORNIVO_PUSH_APPKEY");

    // A value set in code beats both; get's second argument is returned for a key found nowhere.
    settings.set("server", "http://flag");
    EXPECT_EQ(settings.get("server"), "http://flag");
    EXPECT_EQ(settings.get("absent", "fallback"), "fallback");
}

TEST_F(Storage, HomeFoldersAreMadeWhenAskedFor) {
    EXPECT_EQ(core::Paths::documents(), harness.home() / "Documents");
    // Asking for caches creates the folder under Library.
    EXPECT_TRUE(std::filesystem::is_directory(core::Paths::caches()));
    EXPECT_EQ(core::Paths::caches(), harness.home() / "Library" / "Caches");
}

// valueText prints each JSON type as text: a whole double drops its fraction, null and absent keys
// print (null), true prints 1, and arrays print as compact JSON.
TEST(Json, ValueTextPrintsAsAFormatOfAnObjectWould) {
    const core::Json reply = core::Json::parse(
        R"({"code": 200, "rate": 2.5, "whole": 3.0, "name": "车工", "none": null, "yes": true,
            "list": [1, 2]})");
    const struct {
        const char* key;
        const char* text;
    } cases[] = {{"code", "200"},    {"rate", "2.5"}, {"whole", "3"},        {"name", "车工"},
                 {"none", "(null)"}, {"yes", "1"},    {"missing", "(null)"}, {"list", "[1,2]"}};
    for (const auto& c : cases) {
        EXPECT_EQ(core::valueText(reply, c.key), c.text) << c.key;
    }
    // integerValue reads the leading digits of a string; parseJson gives a result that tests false
    // on malformed input.
    EXPECT_EQ(core::integerValue(core::Json("42abc")), 42);
    EXPECT_FALSE(core::parseJson("{not json"));
    EXPECT_EQ(core::toPrettyJson(core::Json::array({1, 2})), "[\n  1,\n  2\n]");
}

// Without TORNIVO_HOME, XDG_DATA_HOME and HOME the home is this user's folder in the temporary
// directory, a name anyone can predict: it is made private and refused once it is not.
TEST_F(Storage, WithoutANamedHomeOnlyAPrivateFolderOfThisUserInTheTemporaryDirectory) {
    testing_support::TempDir temp;
    const ScopedEnvironment environment({{"TORNIVO_HOME", std::nullopt},
                                         {"XDG_DATA_HOME", std::nullopt},
                                         {"HOME", std::nullopt},
                                         {"TMPDIR", temp.path().string()}});
    // An empty home makes Paths work the home out again from the environment just set.
    core::Paths::setHome({});
    // The expected fallback: a folder in TMPDIR whose name ends in the effective user id.
    const fs::path home = temp.path() / ("tornivo-" + std::to_string(geteuid()));

    EXPECT_FALSE(core::Paths::homeProblem());
    EXPECT_EQ(core::Paths::home(), home);
    // The folder is made with mode 0700.
    EXPECT_EQ(modeOf(home), 0700u);

    // Once others can read it, homeProblem reports the mode and home throws rather than using it.
    fs::permissions(home, fs::perms(0755));
    EXPECT_THAT(core::Paths::homeProblem().value_or(""), HasSubstr("open to others (mode 755"));
    EXPECT_THROW(core::Paths::home(), std::runtime_error);

    // A link planted under the name, to a folder of the attacker's choosing.
    fs::remove(home);
    const fs::path elsewhere = temp.path() / "elsewhere";
    fs::create_directory(elsewhere);
    fs::permissions(elsewhere, fs::perms(0700));
    fs::create_directory_symlink(elsewhere, home);
    // A symbolic link in the folder's place is refused even though its target is private.
    EXPECT_THAT(core::Paths::homeProblem().value_or(""), HasSubstr("is not a folder"));
    EXPECT_THROW(core::Paths::documents(), std::runtime_error);

    if (geteuid() == 0) {  // only root can give a folder away
        fs::remove(home);
        fs::create_directory(home);
        fs::permissions(home, fs::perms(0700));
        // Given to another uid, the folder is refused by its owner.
        ASSERT_EQ(chown(home.c_str(), 4321, 4321), 0);
        EXPECT_THAT(core::Paths::homeProblem().value_or(""),
                    HasSubstr("belongs to another user (uid 4321)"));
    }

    // Any named home is the user's own choice.
    const ScopedEnvironment named({{"HOME", temp.path().string()}});
    // With HOME named, the home is its .local/share subfolder and homeProblem reports nothing.
    EXPECT_FALSE(core::Paths::homeProblem());
    EXPECT_EQ(core::Paths::home(), temp.path() / ".local" / "share" / "tornivo");
    // Puts the harness home back for the tests that follow.
    core::Paths::setHome(harness.home());
}
