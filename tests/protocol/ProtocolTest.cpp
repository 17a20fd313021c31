// The protocol table on its own: each operation named once and well formed, and the check of a
// form against its entry.
#include "protocol/Operations.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Names = std::vector<std::string_view>;

TEST(ProtocolTable, EachOperationIsNamedOnceAndWellFormed) {
    std::set<std::pair<std::string_view, int>> seen;
    for (const protocol::Operation* operation : protocol::kOperations) {
        SCOPED_TRACE(std::string(operation->script) + " type " + std::to_string(operation->type));
        EXPECT_TRUE(seen.emplace(operation->script, operation->type).second);
        EXPECT_EQ(protocol::find(operation->script, operation->type), operation);
        EXPECT_TRUE(operation->script.ends_with(".php"));
        EXPECT_GT(operation->type, 0);

        std::set<std::string_view> names;
        const auto take = [&](std::string_view name, bool) {
            EXPECT_FALSE(name.empty());
            EXPECT_NE(name, protocol::kTypeField);
            EXPECT_NE(name, protocol::kAccessCodeField);
            EXPECT_TRUE(names.insert(name).second) << name << " named twice";
        };
        protocol::forEachField(operation->fields, take);
        protocol::forEachField(operation->files, take);
        // A signed-in operation names its caller among the fields it always sends; a public one
        // has none (the server resolves nobody for it).
        if (operation->access == protocol::Access::Public) {
            EXPECT_TRUE(operation->caller.empty());
        } else if (!operation->caller.empty()) {
            bool always = false;
            protocol::forEachField(operation->fields, [&](std::string_view name, bool optional) {
                always = always || (name == operation->caller && !optional);
            });
            EXPECT_TRUE(always) << operation->caller;
        }
    }
    EXPECT_EQ(protocol::find("User.php", 99), nullptr);
    EXPECT_EQ(protocol::find("Other.php", 1), nullptr);
    EXPECT_EQ(&protocol::article::kStarComment, &protocol::article::kDeleteComment);
}

TEST(ProtocolTable, FieldListsReadOptionalNames) {
    std::vector<std::pair<std::string_view, bool>> read;
    protocol::forEachField(
        " uId  timeFlg offset otherUId? ",
        [&](std::string_view name, bool optional) { read.emplace_back(name, optional); });
    EXPECT_EQ(read,
              (std::vector<std::pair<std::string_view, bool>>{
                  {"uId", false}, {"timeFlg", false}, {"offset", false}, {"otherUId", true}}));
    static_assert(protocol::declares(protocol::user::kFollowers, "otherUId"));
    static_assert(protocol::declares(protocol::user::kFollowers, "access_code"));
    static_assert(protocol::declares(protocol::user::kChangeAvatar, "uIcon"));
    static_assert(!protocol::declares(protocol::user::kFollowers, "other"));
    static_assert(!protocol::declares(protocol::user::kFollowers, "otherUId?"));
}

TEST(ProtocolTable, AFormIsCheckedAgainstItsEntry) {
    const struct {
        const protocol::Operation& operation;
        Names fields;
        Names files;
        std::optional<std::string> problem;
    } cases[] = {
        {protocol::user::kFollowers, {"uId", "timeFlg", "offset"}, {}, std::nullopt},
        {protocol::user::kFollowers,
         {"offset", "otherUId", "uId", "timeFlg", "type", "access_code"},
         {},
         std::nullopt},
        {protocol::user::kFollowers,
         {"uId", "offset"},
         {},
         "User.php type 6 misses the field \"timeFlg\""},
        {protocol::user::kFollowers,
         {"uId", "timeFlg", "offset", "vId"},
         {},
         "User.php type 6 does not send the field \"vId\""},
        {protocol::issue::kTags, {}, {}, std::nullopt},
        {protocol::issue::kTags, {"uId"}, {}, "Issue.php type 1 does not send the field \"uId\""},
        {protocol::article::kPublish,
         {"uId", "artTitle", "artContent", "isuIds"},
         {"artPics[]", "artPics[]"},
         std::nullopt},
        {protocol::article::kPublish,
         {"uId", "artTitle", "artContent", "isuIds"},
         {"uIcon"},
         "Article.php type 1 does not send the file \"uIcon\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(protocol::formProblem(c.operation, c.fields, c.files), c.problem);
    }
}

}  // namespace
