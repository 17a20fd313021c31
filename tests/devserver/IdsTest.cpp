// Lists of ids as the app sends them: one rule for every list, and a list with one bad id does
// nothing of what it asks.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LocalServer.h"
#include "devserver/Ids.h"
#include "devserver/seed/DemoAccount.h"

namespace devserver_test {
namespace {

using Ids = std::vector<std::int64_t>;

std::string listOf(std::size_t count) {
    std::string json = "[";
    for (std::size_t i = 1; i <= count; ++i) {
        json += (i > 1 ? ", " : "") + std::to_string(i);
    }
    return json + "]";
}

TEST(IdLists, PositiveWholeIdsOnlyAtMostABoundRefusedWhole) {
    struct Case {
        std::string json;
        std::optional<Ids> ids;
    };
    const Case cases[] = {
        // What the app sends: the ids it was given, as numbers or their texts, pretty-printed.
        {"[\n  \"22\"\n]", Ids{22}},
        {"[\n  14,\n  11\n]", Ids{14, 11}},
        {"[7, \"7\"]", Ids{7, 7}},
        {"[9223372036854775807]", Ids{INT64_MAX}},
        // Never a row's id.
        {"[0]", std::nullopt},
        {"[-1]", std::nullopt},
        {"[\"0\"]", std::nullopt},
        {"[\"-3\"]", std::nullopt},
        {"[9223372036854775808]", std::nullopt},
        {"[\"9223372036854775808\"]", std::nullopt},
        {"[1.5]", std::nullopt},
        {"[\"1e3\"]", std::nullopt},
        {"[\" 12\"]", std::nullopt},
        {"[\"12a\"]", std::nullopt},
        {"[\"\"]", std::nullopt},
        {"[true]", std::nullopt},
        {"[null]", std::nullopt},
        {"[[1]]", std::nullopt},
        // One bad id refuses the list.
        {"[1, 0, 2]", std::nullopt},
        {"[3, \"x\"]", std::nullopt},
        // No ids, or not a list.
        {"[]", std::nullopt},
        {"{\"vId\": 1}", std::nullopt},
        {"12", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = devserver::readIdList(c.json, "ids");
        SCOPED_TRACE(c.json);
        if (c.ids) {
            ASSERT_TRUE(read) << read.refusal().reason;
            EXPECT_EQ(*read, *c.ids);
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.refusal().code, 500);
            EXPECT_TRUE(read.refusal().reason.starts_with("ids ")) << read.refusal().reason;
        }
    }
    const auto none = devserver::readIdList("[]", "ids", devserver::EmptyList::Taken);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    const auto most = devserver::readIdList(listOf(devserver::kMaxListedIds), "ids");
    ASSERT_TRUE(most);
    EXPECT_EQ(most->size(), devserver::kMaxListedIds);
    EXPECT_FALSE(devserver::readIdList(listOf(devserver::kMaxListedIds + 1), "ids"));
}

using IdListsSent = LocalServer;

// Un-collecting comments took 0 and negative ids, and did the rest of a list with a bad one.
TEST_F(IdListsSent, AListWithABadIdRemovesNoFavourite) {
    const auto demo = signIn(devserver::demo::kPhone, devserver::demo::kPassword);
    const Fields caller = {{"uId", std::to_string(demo["userId"].get<long long>())},
                           {"access_code", demo["accessCode"]}};
    const auto as = [&](Fields fields) {
        fields.insert(caller.begin(), caller.end());
        return post("Article.php", fields);
    };
    const auto favourites = [&] { return as({{"type", "19"}})["data"]["collectArtComList"]; };
    ASSERT_EQ(favourites().size(), 1u);
    const std::string id = favourites()[0]["artComId"];
    for (const char* bad : {"0", "-1", "\"0\"", "\"x\""}) {
        EXPECT_EQ(as({{"type", "21"},
                      {"artComIds", "[\"" + id + "\", " + std::string(bad) + "]"}})["code"],
                  500)
            << bad;
    }
    EXPECT_EQ(favourites().size(), 1u);
    EXPECT_EQ(as({{"type", "21"}, {"artComIds", "[\n  \"" + id + "\"\n]"}})["code"], 200);
    EXPECT_TRUE(favourites().empty());
}

}  // namespace
}  // namespace devserver_test
