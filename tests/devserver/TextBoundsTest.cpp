// Every text the server keeps has a bound: each field of each operation that stores a text, sent
// one past its bound, is refused and the log says why.
#include "platform/core/Files.h"

#include "LocalServer.h"
#include "devserver/Secrets.h"
#include "devserver/seed/DemoAccount.h"
#include "protocol/Limits.h"

namespace devserver_test {
namespace {

// The fixture adds two helpers to LocalServer: one reads seeded rows straight from the data, so
// cases can name a real video, post or comment, and one reads the server log, so each refusal can
// be matched to the reason written for it.
class TextBounds : public LocalServer {
  protected:
    // The first row a query finds, as texts by column.
    std::map<std::string, std::string> firstRow(const std::string& query) {
        // The data is opened on a connection of the test's own, apart from the running server, and
        // every column is read back as text.
        auto db = openData();
        auto rows = db.executeQuery(query);
        std::map<std::string, std::string> row;
        // Only the first row is taken. An empty result leaves the map empty, which fails the
        // expectation below, and the later at() lookups then throw rather than send an empty id.
        if (rows.next()) {
            for (int i = 0; i < rows.columnCount(); ++i) {
                // A NULL column becomes an empty text, so the column is still present in the map.
                row[rows.columnName(i)] = rows.text(i).value_or("");
            }
        }
        EXPECT_FALSE(row.empty()) << query;
        return row;
    }
    std::string log() const { return core::readFile(temp_.path() / "server.log").value_or(""); }
};

// A text of `characters` characters, each one UTF-16 unit ("车").
std::string characters(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        // "车" is three UTF-8 bytes but one character and one UTF-16 unit, so one count meets both
        // kinds of bound the server checks: 5 of them are 15 bytes, 5 characters and 5 units.
        text += "车";
    }
    return text;
}

// One past the limit, in the limit's own count.
std::string pastLimit(const protocol::TextLimit& limit) {
    // For a bound of 20 this gives 21 "车", 63 bytes, which is past the bound whether the server
    // counts characters or UTF-16 units.
    return characters(limit.most + 1);
}

// Nine names of 1.5 MB each made every first page of the recommended posts 67 MB: a post's picture
// names, their count and the list that carries them are bounded like every other kept text.
TEST_F(TextBounds, EveryKeptTextOnePastItsBoundIsRefusedWithItsReason) {
    namespace limits = protocol::limits;
    // The demo account gives the uId and access code that every signed-in case needs.
    const auto demo = signIn(devserver::demo::kPhone, devserver::demo::kPassword);
    const std::string me = demo["userId"].get<std::string>();
    const std::string code = demo["accessCode"];
    // Ids come from seeded rows. The comments with no parent or group are top-level ones a reply
    // can point at.
    const auto video = firstRow("select id from videos order by id limit 1");
    const auto videoComment =
        firstRow("select id, user_id from video_comments where parent_id is null limit 1");
    const auto article = firstRow("select id from articles order by id limit 1");
    const auto postComment =
        firstRow("select id, user_id from article_comments where group_id is null limit 1");
    const std::string newPhone = "13800000077";
    // One verified number lets the registration cases get past the SMS check, so they are refused
    // only by their own field. The uMark case sends this number with a digit added, which has no
    // check and is logged as "not verified".
    verifyPhone(newPhone);

    const Fields registration = {{"type", "1"},       {"uMark", newPhone},
                                 {"uPsd", kPassword}, {"uName", "车工新人"},
                                 {"isuIds", "[2]"},   {"uJGCommonRegId", "push-id"},
                                 {"uDeviceType", "1"}};
    // A QQ sign-in from defaults, with the given changes applied before the accessToken is made,
    // so the token is the HMAC of the uMark these fields end with.
    const auto qq = [](Fields changes) {
        Fields fields = {{"type", "3"},
                         {"uType", "1003"},
                         {"uMark", "A1B2C3D4E5F60718293A4B5C6D7E8F90"},
                         {"uName", "QQ车友"},
                         {"uIcon", "http://qzapp.example/qq/avatar/1.png"},
                         {"uJGCommonRegId", ""},
                         {"uDeviceType", "1"}};
        for (auto& [name, value] : changes) {
            fields[name] = value;
        }
        fields["accessToken"] = devserver::secrets::hmacSha256Hex(kQQKey, fields["uMark"]);
        return fields;
    };
    // emplace leaves a field the case already gives untouched.
    const auto signedIn = [&](Fields fields) {
        fields.emplace("uId", me);
        fields.emplace("access_code", code);
        return fields;
    };
    // A reply to a comment, its fields named as the video's ("v") or the post's ("art").
    const auto replyTo = [&](const std::string& prefix, const std::string& type,
                             const std::map<std::string, std::string>& comment) {
        // The reply points at the comment both as the one answered and as its thread, and at its
        // author. The demo user is the one replying.
        return Fields{{"type", type},
                      {prefix + "ComId", comment.at("id")},
                      {prefix + "ComRId", comment.at("id")},
                      {prefix + "ComRUId", comment.at("user_id")},
                      {prefix + "ComRRUId", me},
                      {"access_code", code}};
    };
    // Every publishing field is valid on its own, so the only thing to refuse is the field a case
    // overwrites.
    const Fields publishing = signedIn({{"type", "1"},
                                        {"artTitle", "标题"},
                                        {"artContent", "十个字的帖子正文内容"},
                                        {"isuIds", "[3]"}});
    // Picture names as the app writes them, "图片0" on; the posts carry no pictures, since every
    // name is refused before any part is looked at.
    const auto nameList = [](std::size_t count, const std::string& first) {
        // nameList(2, "图片0") gives [\n  "图片0",\n  "图片1"\n], a JSON array laid out as the app
        // writes it.
        std::string list = "[\n  \"" + first + "\"";
        for (std::size_t i = 1; i < count; ++i) {
            list += ",\n  \"图片" + std::to_string(i) + "\"";
        }
        return list + "\n]";
    };
    std::string padded = nameList(1, "图片0");
    // kPictureNames.most spaces go in right after the '['. The list stays valid JSON with one
    // short name, yet its whole text passes the list's own bound, so no other rule can be the one
    // that refuses it.
    padded.insert(1, limits::kPictureNames.most, ' ');

    // Each case is a request that is valid except for field, which is set to value.
    struct Case {
        const char* field;
        std::string script;
        Fields fields;
        std::string value;
        std::string reason;  // what the log says after the refusal
    };
    // The two twelve-digit numbers are one digit longer than the eleven-digit numbers used
    // elsewhere.
    const Case cases[] = {
        {"uMark", "Login.php", registration, newPhone + "1", "not verified"},
        {"uName", "Login.php", registration, pastLimit(limits::kNickName), "over 20 characters"},
        {"uJGCommonRegId", "Login.php", registration, pastLimit(limits::kPushId),
         "over 128 characters"},
        {"uMark", "Login.php", qq({}), pastLimit(limits::kQQOpenId), "over 1024 characters"},
        {"uName", "Login.php", qq({}), pastLimit(limits::kQQName), "over 64 characters"},
        {"uIcon", "Login.php", qq({}),
         "http://qq.example/" + std::string(limits::kQQAvatar.most, 'a'), "over 1024 characters"},
        {"uJGCommonRegId", "Login.php", qq({}), pastLimit(limits::kPushId), "over 128 characters"},
        {"uName", "User.php", signedIn({{"type", "2"}}), pastLimit(limits::kNickName),
         "over 20 characters"},
        {"newUMark", "User.php",
         signedIn({{"type", "4"}, {"uMark", devserver::demo::kPhone}, {"uPsd", "x"}}),
         "138000000771", "not verified"},
        {"uJGCommonRegId", "User.php", signedIn({{"type", "14"}, {"uDeviceType", "1"}}),
         pastLimit(limits::kPushId), "over 128 characters"},
        {"msTitle", "User.php", signedIn({{"type", "16"}, {"msSource", "G0 X0"}}),
         pastLimit(limits::kProgramTitle), "over 100 characters"},
        {"vTitle", "Video.php", signedIn({{"type", "1"}, {"vDescribe", "车"}, {"vIsuId", "1"}}),
         pastLimit(limits::kVideoTitle), "over 60 UTF-16 units"},
        {"vDescribe", "Video.php", signedIn({{"type", "1"}, {"vTitle", "车"}, {"vIsuId", "1"}}),
         pastLimit(limits::kVideoDescription), "over 40 UTF-16 units"},
        {"vComContent", "Video.php", signedIn({{"type", "10"}, {"vId", video.at("id")}}),
         pastLimit(limits::kVideoComment), "over 50 UTF-16 units"},
        {"vComRContent", "Video.php", replyTo("v", "11", videoComment),
         pastLimit(limits::kVideoComment), "over 50 UTF-16 units"},
        {"sechHKeyword", "Video.php", signedIn({{"type", "16"}}), pastLimit(limits::kSearchKeyword),
         "over 50 characters"},
        {"artTitle", "Article.php", publishing, pastLimit(limits::kPostTitle),
         "over 25 UTF-16 units"},
        {"artContent", "Article.php", publishing, pastLimit(limits::kPostBody),
         "over 400 UTF-16 units"},
        {"artPicOccupy", "Article.php", publishing,
         nameList(1, std::string(limits::kPictureName.most + 1, 'p')),
         "a picture's name over 32 characters"},
        {"artPicOccupy", "Article.php", publishing, nameList(limits::kPostPictures + 1, "图片0"),
         "over 20 pictures"},
        {"artPicOccupy", "Article.php", publishing, padded, "artPicOccupy over 4096 characters"},
        {"artComContent", "Article.php", signedIn({{"type", "5"}, {"artId", article.at("id")}}),
         pastLimit(limits::kPostComment), "over 500 characters"},
        {"artComRContent", "Article.php", replyTo("art", "6", postComment),
         pastLimit(limits::kPostComment), "over 500 characters"},
        {"sechHKeyword", "Article.php", signedIn({{"type", "15"}}),
         pastLimit(limits::kSearchKeyword), "over 50 characters"},
        {"ssTitle",
         "Feedback.php",
         {{"type", "20"},
          {"ssUId", me},
          {"ssContent", "好用"},
          {"ssHideName", "0"},
          {"access_code", code}},
         pastLimit(limits::kFeedbackTitle),
         "over 100 characters"},
        {"ssContent",
         "Feedback.php",
         {{"type", "20"},
          {"ssUId", me},
          {"ssTitle", ""},
          {"ssHideName", "0"},
          {"access_code", code}},
         pastLimit(limits::kFeedback),
         "over 2000 characters"},
        {"pNum", "MessageCode.php", {{"type", "1"}}, "138000000771", "not a mobile number"},
    };
    for (const auto& c : cases) {
        Fields fields = c.fields;
        // Assignment overwrites a field the base fields already hold, such as uMark in
        // registration.
        fields[c.field] = c.value;
        // For example "User.php type 16", the label that the log line for the request starts with.
        const std::string operation = c.script + " type " + fields["type"];
        SCOPED_TRACE(operation + " " + c.field);
        // Only the log written after this point is searched, so a reason logged by an earlier case
        // cannot satisfy this one.
        const std::size_t logged = log().size();
        EXPECT_EQ(post(c.script, fields)["code"], 500);
        const std::string line = log().substr(logged);
        // The line must name this operation with a 500 and also carry the case's own reason.
        EXPECT_NE(line.find(operation + ": 500 ("), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace devserver_test
