#include "support/ReplySamples.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "devserver/seed/DemoAccount.h"
#include "platform/core/Json.h"
#include "platform/services/Sha256.h"
#include "protocol/Requests.h"

namespace testing_support {
namespace {

using Fields = std::map<std::string, std::string>;

struct Part {
    std::string name;
    std::string bytes;
    std::string fileName;
    std::string type;
};

// Later than any entry the server makes, so that no list is cut before them.
constexpr const char* kTimeFlag = "2099-12-31 23:59:59:000";
constexpr const char* kPassword = "lathe-2024";
constexpr const char* kNewPhone = "13600007777";
constexpr const char* kMovedPhone = "13600008888";

class Recorder {
  public:
    explicit Recorder(const SampleServer& server) : server_(server), client_(server.baseUrl) {
        client_.set_read_timeout(30, 0);
    }

    // Sends the form of `Entry` as the app's request layer does: the record's fields, `caller`
    // in the entry's caller field, "type" and, when given, the access code. Keeps the reply;
    // returns its "data", or null when the server refused it.
    template <const protocol::Operation& Entry>
    nlohmann::json send(const protocol::Request<Entry>& form, const std::string& caller = {},
                        const std::string& accessCode = {}, const std::vector<Part>& files = {}) {
        Fields fields;
        const core::Json written = protocol::formFields(form);
        for (const auto& [name, value] : written.items()) {
            fields[name] = core::valueText(value);
        }
        if (!Entry.caller.empty()) {
            fields[std::string(Entry.caller)] = caller;
        }
        fields[std::string(protocol::kTypeField)] = std::to_string(Entry.type);
        if (!accessCode.empty()) {
            fields[std::string(protocol::kAccessCodeField)] = accessCode;
        }
        const std::string path = "/tornivoApp/api/" + std::string(Entry.script);
        httplib::MultipartFormDataItems items;
        for (const auto& [name, value] : fields) {
            items.push_back({name, value, "", ""});
        }
        for (const auto& part : files) {
            items.push_back({part.name, part.bytes, part.fileName, part.type});
        }
        const auto result = files.empty()
                                ? client_.Post(path, httplib::Params(fields.begin(), fields.end()))
                                : client_.Post(path, items);
        const auto where = std::string(Entry.script) + " type " + std::to_string(Entry.type);
        if (!result || result->status != 200) {
            ADD_FAILURE() << where << ": no reply";
            return nullptr;
        }
        auto reply = nlohmann::json::parse(result->body, nullptr, false);
        if (!reply.is_object() || reply.value("code", 0) != 200) {
            ADD_FAILURE() << where << " refused: " << result->body;
            return nullptr;
        }
        samples_[&Entry].push_back(reply);
        return reply["data"];
    }

    // The bytes of a file the server serves (an address it answered).
    std::string fetch(const std::string& url) {
        const auto path =
            url.starts_with(server_.baseUrl) ? url.substr(server_.baseUrl.size()) : url;
        const auto result = client_.Get(path);
        if (!result || result->status != 200) {
            ADD_FAILURE() << "no file at " << url;
            return {};
        }
        return result->body;
    }

    // Verifies a phone with an SMS code, as the guarded requests need.
    void verify(const std::string& phone, bool registration) {
        send<protocol::message_code::kSend>(
            {.pNum = phone, .REG = registration ? std::optional<std::string>("1") : std::nullopt});
        send<protocol::message_code::kCheck>({.pNum = phone, .msgCode = server_.smsCode(phone)});
    }

    ReplySamples take() { return std::move(samples_); }

  private:
    const SampleServer& server_;
    httplib::Client client_;
    ReplySamples samples_;
};

std::string text(const nlohmann::json& data, const char* key) {
    const auto it = data.is_object() ? data.find(key) : data.end();
    if (it == data.end()) {
        return {};
    }
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// The member `key` of an object, or null.
nlohmann::json member(const nlohmann::json& data, const char* key) {
    const auto it = data.is_object() ? data.find(key) : data.end();
    return it == data.end() ? nlohmann::json() : *it;
}

// The list at `key`, or an empty one.
nlohmann::json list(const nlohmann::json& data, const char* key) {
    const auto found = member(data, key);
    return found.is_array() ? found : nlohmann::json::array();
}

// The first element of the list at `key`, or null.
nlohmann::json first(const nlohmann::json& data, const char* key) {
    const auto it = data.is_object() ? data.find(key) : data.end();
    return it != data.end() && it->is_array() && !it->empty() ? (*it)[0] : nlohmann::json();
}

// The comment of the first thread of a thread list.
nlohmann::json firstComment(const nlohmann::json& threads) {
    return threads.is_array() && !threads.empty() && threads[0].is_array() && !threads[0].empty()
               ? threads[0][0]
               : nlohmann::json();
}

// A reply to a thread's comment, to a video's thread or to a post's.
protocol::video::CommentReply videoReplyTo(const nlohmann::json& comment,
                                           const std::string& content) {
    const auto author = member(comment, "from");
    return {.vComId = text(comment, "id"),
            .vComRId = text(author, "fromId"),
            .vComRUId = text(author, "uId"),
            .vComRContent = content};
}
protocol::article::CommentReply postReplyTo(const nlohmann::json& comment,
                                            const std::string& content) {
    const auto author = member(comment, "from");
    return {.artComId = text(comment, "id"),
            .artComRId = text(author, "fromId"),
            .artComRUId = text(author, "uId"),
            .artComRContent = content};
}

// The first page of a list.
protocol::Page page() {
    return {.timeFlg = kTimeFlag, .offset = 0};
}

}  // namespace

ReplySamples recordReplySamples(const SampleServer& server) {
    namespace p = protocol;
    Recorder r(server);

    // Signed out: a new account (verified and registered with an avatar), the demo account's
    // sign-in, a QQ sign-in and a password reset.
    const auto demo = r.send<p::login::kSignIn>(
        {.uMark = devserver::demo::kPhone, .uPsd = devserver::demo::kPassword});
    const std::string me = text(demo, "userId");
    const std::string code = text(demo, "accessCode");
    const std::string png = r.fetch(text(demo, "uIcon"));
    const Part avatar{"uIcon", png, "png", "image/png"};

    r.verify(kNewPhone, true);
    const auto fresh = r.send<p::login::kRegister>(
        {.uMark = kNewPhone, .uPsd = kPassword, .uName = "车工新人", .isuIds = "[1]"}, {}, {},
        {avatar});
    const std::string other = text(fresh, "userId");

    const std::string openId = "A1B2C3D4E5F60718293A4B5C6D7E8F90";
    r.send<p::login::kQQSignIn>({.uType = 1003,
                                 .uMark = openId,
                                 .uName = "QQ车友",
                                 .uIcon = "http://qzapp.example/qq/avatar/1.png",
                                 .accessToken = svc::hmacSha256Hex(server.qqKey, openId)});
    r.verify(kNewPhone, false);
    r.send<p::user::kResetPassword>({.uMark = kNewPhone, .uPsd = kPassword});
    // The reset retired the new account's code.
    const std::string otherCode =
        text(r.send<p::login::kSignIn>({.uMark = kNewPhone, .uPsd = kPassword}), "accessCode");

    // The new account's profile: tags, nickname, sex, avatar, phone number, and it follows the
    // demo account.
    r.send<p::issue::kTags>({});
    r.send<p::issue::kSaveUserTags>({.isuIds = "[2, 3]"}, other, otherCode);
    r.send<p::user::kChangeNickName>({.uName = "车工老李"}, other, otherCode);
    r.send<p::user::kChangeSex>({.uSex = 1}, other, otherCode);
    r.send<p::user::kChangeAvatar>({}, other, otherCode, {avatar});
    r.verify(kMovedPhone, false);
    r.send<p::user::kChangePhone>({.uMark = kNewPhone, .newUMark = kMovedPhone, .uPsd = kPassword},
                                  other, otherCode);
    r.send<p::user::kFollowUser>({.folUId = me}, other, otherCode);
    r.send<p::user::kRegisterPush>({.uJGCommonRegId = "1a0018970a8c2b"}, me, code);

    // Videos: the tab, a category, a detail (a view in the history), a subscription, a favourite,
    // comments and a reply, an upload of the seed's movie and its deletion, the search.
    const auto recommended = r.send<p::video::kRecommended>({}, me, code);
    std::string tag;
    std::string video;
    for (const auto& group : list(recommended, "videoList")) {
        for (const auto& item : list(group, "video")) {
            if (video.empty() && text(item, "uName") != devserver::demo::kName) {
                tag = text(member(group, "issue"), "isuId");
                video = text(item, "vId");
            }
        }
    }
    r.send<p::video::kCategory>({.vIsuId = tag, .page = page()}, me, code);
    const auto detail = r.send<p::video::kDetail>({.vId = video}, me, code);
    const auto movie = member(detail, "videoDetail");
    r.send<p::video::kToggleSubscription>({.vUId = text(movie, "uId")}, me, code);
    r.send<p::user::kSubscribedUploaders>({.page = page()}, me, code);
    r.send<p::video::kAddFavourite>({.vId = video}, me, code);
    r.send<p::video::kFavourites>(page(), me, code);
    r.send<p::video::kRemoveFavourites>({.vIds = "[" + video + "]"}, me, code);
    r.send<p::video::kComment>({.vId = video, .vComContent = "进刀很稳"}, other, otherCode);
    const auto comments = r.send<p::video::kComments>({.vId = video, .page = page()}, me, code);
    r.send<p::video::kReply>(
        videoReplyTo(firstComment(member(comments, "commentAndReply")), "谢谢"), me, code);
    r.send<p::video::kComments>({.vId = video, .page = page()}, me, code);  // with the reply
    r.send<p::video::kUpload>(
        {.vDescribe = "一刀到底", .vIsuId = std::atoll(tag.c_str()), .vTitle = "车外圆"}, me, code,
        {{"video", r.fetch(text(movie, "vURL")), "mp4", "mp4"},
         {"cover", png, "png", "image/png"}});
    const auto uploads = r.send<p::video::kUserVideos>({.page = page()}, me, code);
    r.send<p::video::kDeleteUploads>({.vIds = "[" + text(first(uploads, "userVideo"), "vId") + "]"},
                                     me, code);
    r.send<p::video::kSaveKeyword>({.sechHKeyword = "车"}, me, code);
    r.send<p::video::kKeywords>(page(), me, code);
    r.send<p::video::kSearch>({.sechKeyword = "车", .page = page()}, me, code);
    r.send<p::video::kClearKeywords>({}, me, code);

    // Posts: the lists and the banner, a detail with its threads, a star, a follow, a comment and
    // a reply, a comment starred, collected and given back, a report, the user's own posts and
    // comments, a new post with a picture and its deletion, the search.
    r.send<p::manage::kBanner>({}, {}, code);
    const auto posts = r.send<p::article::kRecommended>(page(), me, code);
    std::string post;
    for (const auto& entry : list(posts, "articles")) {
        if (text(entry, "uId") != me) {
            post = text(entry, "artId");
            break;
        }
    }
    r.send<p::article::kStarPost>({.artId = post}, me, code);
    r.send<p::article::kFollowPost>({.artId = post}, me, code);
    r.send<p::article::kFollowed>({.page = page()}, me, code);
    r.send<p::article::kComment>({.artId = post, .artComContent = "学到了"}, other, otherCode);
    const auto answers = r.send<p::article::kUserComments>({.page = page()}, other, otherCode);
    r.send<p::article::kDeleteComment>(
        {.artAnsId = text(first(answers, "userArtAnswerList"), "artAnsId")}, other, otherCode);
    r.send<p::article::kComment>({.artId = post, .artComContent = "学到了"}, other, otherCode);
    const auto postDetail = r.send<p::article::kDetail>({.artId = post, .page = page()}, me, code);
    const auto postComment =
        firstComment(member(member(postDetail, "artComReply"), "commentReply"));
    r.send<p::article::kReply>(postReplyTo(postComment, "同意"), me, code);
    r.send<p::article::kDetail>({.artId = post, .page = page()}, me, code);  // with the reply
    r.send<p::article::kStarComment>({.artComId = text(postComment, "id")}, me, code);
    r.send<p::article::kCollect>({.artComId = text(postComment, "id")}, me, code);
    r.send<p::article::kFavourites>(page(), me, code);
    r.send<p::article::kUncollect>({.artComIds = "[" + text(postComment, "id") + "]"}, me, code);
    r.send<p::article::kReport>({.artId = post}, me, code);
    r.send<p::article::kUserPosts>({.page = page()}, me, code);
    r.send<p::article::kPublish>({.artTitle = "车床导轨的保养",
                                  .artContent = "每天下班前擦净导轨并加油。pic1",
                                  .artPicOccupy = "[\"pic1\"]",
                                  .isuIds = "[1]"},
                                 me, code, {{"artPics[]", png, "png", "image/png"}});
    const auto mine = r.send<p::article::kUserPosts>({.page = page()}, me, code);
    r.send<p::article::kDelete>({.artId = text(first(mine, "userArticleList"), "artId")}, me, code);
    r.send<p::article::kSaveKeyword>({.sechHKeyword = "螺纹"}, me, code);
    r.send<p::article::kKeywords>(page(), me, code);
    r.send<p::article::kSearch>({.sechKeyword = "螺纹", .page = page()}, me, code);
    r.send<p::article::kClearKeywords>({}, me, code);

    // The centre: the own and another user's record, the followers, the history and a deletion
    // from it, the messages, a shared program, feedback.
    r.send<p::user::kCentreRecord>({.otherUId = other}, me, code);
    r.send<p::user::kCentreRecord>({}, me, code);
    r.send<p::user::kFollowers>({.page = page()}, me, code);
    const auto history = r.send<p::user::kRecentViews>(page(), me, code);
    r.send<p::user::kDeleteRecentViews>(
        {.recentIds = "[" + text(first(history, "recentViewList"), "recvId") + "]"}, me, code);
    r.send<p::user::kVideoMessages>(page(), other, otherCode);
    r.send<p::user::kPostMessages>(page(), me, code);
    r.send<p::user::kShareProgram>(
        {.msTitle = "公制梯形外螺纹", .msSource = "O0001\nG99 M03 S300\nM30"}, me, code);
    r.send<p::feedback::kSend>({.ssContent = "能否加上退刀量?"}, me, code);
    return r.take();
}

}  // namespace testing_support
