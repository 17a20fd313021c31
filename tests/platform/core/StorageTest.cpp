#include <gtest/gtest.h>
#include <stdlib.h>

#include <sys/stat.h>
#include <fstream>

#include "platform/core/Json.h"
#include "platform/core/Paths.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "support/Harness.h"

using testing_support::HarnessTest;

using Storage = HarnessTest;

TEST_F(Storage, UserDefaultsKeepStoredValuesOnlyAndWriteAnOwnerOnlyFile) {
    auto& defaults = core::UserDefaults::standard();
    defaults.registerDefaults({{"UserAgent", "registered"}, {"tips", "0"}});
    defaults.setObject("abc", "accesscode");
    defaults.setObject(3, "count");
    EXPECT_EQ(defaults.stringForKey("UserAgent"), "registered");
    EXPECT_EQ(defaults.stringForKey("count"), "3");
    EXPECT_EQ(defaults.integerForKey("tips"), 0);
    EXPECT_FALSE(defaults.stringForKey("missing"));
    ASSERT_TRUE(defaults.synchronize());

    struct stat info {};
    ASSERT_EQ(stat(defaults.file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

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
    EXPECT_EQ(settings.get("server"), "http://file");
    EXPECT_EQ(core::Settings::environmentName("push.appKey"), "TORNIVO_PUSH_APPKEY");

    setenv("TORNIVO_PUSH_APPKEY", "from-env", 1);
    EXPECT_EQ(settings.get("push.appKey"), "from-env");
    unsetenv("TORNIVO_PUSH_APPKEY");

    settings.set("server", "http://flag");
    EXPECT_EQ(settings.get("server"), "http://flag");
    EXPECT_EQ(settings.get("absent", "fallback"), "fallback");
}

TEST_F(Storage, HomeFoldersAreMadeWhenAskedFor) {
    EXPECT_EQ(core::Paths::documents(), harness.home() / "Documents");
    EXPECT_TRUE(std::filesystem::is_directory(core::Paths::caches()));
    EXPECT_EQ(core::Paths::caches(), harness.home() / "Library" / "Caches");
}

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
    EXPECT_EQ(core::integerValue(core::Json("42abc")), 42);
    EXPECT_FALSE(core::parseJson("{not json"));
    EXPECT_EQ(core::toPrettyJson(core::Json::array({1, 2})), "[\n  1,\n  2\n]");
}
