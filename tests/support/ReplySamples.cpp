#include "support/ReplySamples.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <utility>
#include <vector>

#include "devserver/seed/DemoAccount.h"
#include "platform/services/Sha256.h"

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

    // Sends the form of `operation` (with "type" and, when given, the access code) and keeps the
    // reply; the reply's "data", or null when the server refused it.
    nlohmann::json send(const protocol::Operation& operation, Fields fields,
                        const std::string& accessCode = {}, const std::vector<Part>& files = {}) {
        fields["type"] = std::to_string(operation.type);
        if (!accessCode.empty()) {
            fields["access_code"] = accessCode;
        }
        const std::string path = "/tornivoApp/api/" + std::string(operation.script);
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
        const auto where =
            std::string(operation.script) + " type " + std::to_string(operation.type);
        if (!result || result->status != 200) {
            ADD_FAILURE() << where << ": no reply";
            return nullptr;
        }
        auto reply = nlohmann::json::parse(result->body, nullptr, false);
        if (!reply.is_object() || reply.value("code", 0) != 200) {
            ADD_FAILURE() << where << " refused: " << result->body;
            return nullptr;
        }
        samples_[&operation].push_back(reply);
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
        Fields fields = {{"pNum", phone}};
        if (registration) {
            fields["REG"] = "1";
        }
        send(protocol::message_code::kSend, fields);
        send(protocol::message_code::kCheck,
             {{"pNum", phone}, {"msgCode", server_.smsCode(phone)}});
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

// The fields of a reply to a thread's comment: "v" leads a video's names, "art" a post's.
Fields replyTo(const std::string& prefix, const nlohmann::json& comment, const std::string& me,
               const std::string& content) {
    const auto author = member(comment, "from");
    return {{prefix + "ComId", text(comment, "id")},
            {prefix + "ComRId", text(author, "fromId")},
            {prefix + "ComRUId", text(author, "uId")},
            {prefix + "ComRRUId", me},
            {prefix + "ComRContent", content}};
}

Fields page(const std::string& uid) {
    return {{"uId", uid}, {"timeFlg", kTimeFlag}, {"offset", "0"}};
}

Fields with(Fields fields, const Fields& more) {
    fields.insert(more.begin(), more.end());
    return fields;
}

}  // namespace

ReplySamples recordReplySamples(const SampleServer& server) {
    namespace p = protocol;
    Recorder r(server);

    // Signed out: a new account (verified and registered with an avatar), the demo account's
    // sign-in, a QQ sign-in and a password reset.
    const auto demo = r.send(p::login::kSignIn, {{"uMark", devserver::demo::kPhone},
                                                 {"uPsd", devserver::demo::kPassword}});
    const std::string me = text(demo, "userId");
    const std::string code = text(demo, "accessCode");
    const std::string png = r.fetch(text(demo, "uIcon"));
    const Part avatar{"uIcon", png, "png", "image/png"};

    r.verify(kNewPhone, true);
    const auto fresh = r.send(p::login::kRegister,
                              {{"uMark", kNewPhone},
                               {"uPsd", kPassword},
                               {"uName", "车工新人"},
                               {"isuIds", "[1]"},
                               {"uJGCommonRegId", ""},
                               {"uDeviceType", "1"}},
                              {}, {avatar});
    const std::string other = text(fresh, "userId");

    const std::string openId = "A1B2C3D4E5F60718293A4B5C6D7E8F90";
    r.send(p::login::kQQSignIn, {{"uType", "1003"},
                                 {"uMark", openId},
                                 {"uName", "QQ车友"},
                                 {"uIcon", "http://qzapp.example/qq/avatar/1.png"},
                                 {"uJGCommonRegId", ""},
                                 {"uDeviceType", "1"},
                                 {"accessToken", svc::hmacSha256Hex(server.qqKey, openId)}});
    r.verify(kNewPhone, false);
    r.send(p::user::kResetPassword, {{"uMark", kNewPhone}, {"uPsd", kPassword}});
    // The reset retired the new account's code.
    const std::string otherCode =
        text(r.send(p::login::kSignIn, {{"uMark", kNewPhone}, {"uPsd", kPassword}}), "accessCode");

    // The new account's profile: tags, nickname, sex, avatar, phone number, and it follows the
    // demo account.
    r.send(p::issue::kTags, {});
    r.send(p::issue::kSaveUserTags, {{"uId", other}, {"isuIds", "[2, 3]"}}, otherCode);
    r.send(p::user::kChangeNickName, {{"uId", other}, {"uName", "车工老李"}}, otherCode);
    r.send(p::user::kChangeSex, {{"uId", other}, {"uSex", "1"}}, otherCode);
    r.send(p::user::kChangeAvatar, {{"uId", other}}, otherCode, {avatar});
    r.verify(kMovedPhone, false);
    r.send(p::user::kChangePhone,
           {{"uId", other}, {"uMark", kNewPhone}, {"newUMark", kMovedPhone}, {"uPsd", kPassword}},
           otherCode);
    r.send(p::user::kFollowUser, {{"uId", other}, {"folUId", me}}, otherCode);
    r.send(p::user::kRegisterPush,
           {{"uId", me}, {"uJGCommonRegId", "1a0018970a8c2b"}, {"uDeviceType", "1"}}, code);

    // Videos: the tab, a category, a detail (a view in the history), a subscription, a favourite,
    // comments and a reply, an upload of the seed's movie and its deletion, the search.
    const auto recommended = r.send(p::video::kRecommended, {{"uId", me}}, code);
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
    r.send(p::video::kCategory, with(page(me), {{"vIsuId", tag}}), code);
    const auto detail = r.send(p::video::kDetail, {{"uId", me}, {"vId", video}}, code);
    const auto movie = member(detail, "videoDetail");
    r.send(p::video::kToggleSubscription, {{"uId", me}, {"vUId", text(movie, "uId")}}, code);
    r.send(p::user::kSubscribedUploaders, page(me), code);
    r.send(p::video::kAddFavourite, {{"uId", me}, {"vId", video}}, code);
    r.send(p::video::kFavourites, page(me), code);
    r.send(p::video::kRemoveFavourites, {{"uId", me}, {"vIds", "[" + video + "]"}}, code);
    r.send(p::video::kComment, {{"uId", other}, {"vId", video}, {"vComContent", "进刀很稳"}},
           otherCode);
    const auto comments = r.send(p::video::kComments, with(page(me), {{"vId", video}}), code);
    r.send(p::video::kReply,
           replyTo("v", firstComment(member(comments, "commentAndReply")), me, "谢谢"), code);
    r.send(p::video::kComments, with(page(me), {{"vId", video}}), code);  // with the reply
    r.send(p::video::kUpload,
           {{"uId", me}, {"vTitle", "车外圆"}, {"vDescribe", "一刀到底"}, {"vIsuId", tag}}, code,
           {{"video", r.fetch(text(movie, "vURL")), "mp4", "mp4"},
            {"cover", png, "png", "image/png"}});
    const auto uploads = r.send(p::video::kUserVideos, page(me), code);
    r.send(p::video::kDeleteUploads,
           {{"uId", me}, {"vIds", "[" + text(first(uploads, "userVideo"), "vId") + "]"}}, code);
    r.send(p::video::kSaveKeyword, {{"uId", me}, {"sechHKeyword", "车"}}, code);
    r.send(p::video::kKeywords, page(me), code);
    r.send(p::video::kSearch, with(page(me), {{"sechKeyword", "车"}}), code);
    r.send(p::video::kClearKeywords, {{"uId", me}}, code);

    // Posts: the lists and the banner, a detail with its threads, a star, a follow, a comment and
    // a reply, a comment starred, collected and given back, a report, the user's own posts and
    // comments, a new post with a picture and its deletion, the search.
    r.send(p::manage::kBanner, {}, code);
    const auto posts = r.send(p::article::kRecommended, page(me), code);
    std::string post;
    for (const auto& entry : list(posts, "articles")) {
        if (text(entry, "uId") != me) {
            post = text(entry, "artId");
            break;
        }
    }
    r.send(p::article::kStarPost, {{"uId", me}, {"artId", post}}, code);
    r.send(p::article::kFollowPost, {{"uId", me}, {"artId", post}}, code);
    r.send(p::article::kFollowed, page(me), code);
    r.send(p::article::kComment, {{"uId", other}, {"artId", post}, {"artComContent", "学到了"}},
           otherCode);
    const auto answers = r.send(p::article::kUserComments, page(other), otherCode);
    r.send(p::article::kStarOrDeleteComment,
           {{"uId", other}, {"artAnsId", text(first(answers, "userArtAnswerList"), "artAnsId")}},
           otherCode);
    r.send(p::article::kComment, {{"uId", other}, {"artId", post}, {"artComContent", "学到了"}},
           otherCode);
    const auto postDetail = r.send(p::article::kDetail, with(page(me), {{"artId", post}}), code);
    const auto postComment =
        firstComment(member(member(postDetail, "artComReply"), "commentReply"));
    r.send(p::article::kReply, replyTo("art", postComment, me, "同意"), code);
    r.send(p::article::kDetail, with(page(me), {{"artId", post}}), code);  // with the reply
    r.send(p::article::kStarOrDeleteComment, {{"uId", me}, {"artComId", text(postComment, "id")}},
           code);
    r.send(p::article::kCollect, {{"uId", me}, {"artComId", text(postComment, "id")}}, code);
    r.send(p::article::kFavourites, page(me), code);
    r.send(p::article::kUncollect,
           {{"uId", me}, {"artComIds", "[" + text(postComment, "id") + "]"}}, code);
    r.send(p::article::kReport, {{"uId", me}, {"artId", post}}, code);
    r.send(p::article::kUserPosts, page(me), code);
    r.send(p::article::kPublish,
           {{"uId", me},
            {"artTitle", "车床导轨的保养"},
            {"artContent", "每天下班前擦净导轨并加油。pic1"},
            {"artPicOccupy", "[\"pic1\"]"},
            {"isuIds", "[1]"}},
           code, {{"artPics[]", png, "png", "image/png"}});
    const auto mine = r.send(p::article::kUserPosts, page(me), code);
    r.send(p::article::kDelete,
           {{"uId", me}, {"artId", text(first(mine, "userArticleList"), "artId")}}, code);
    r.send(p::article::kSaveKeyword, {{"uId", me}, {"sechHKeyword", "螺纹"}}, code);
    r.send(p::article::kKeywords, page(me), code);
    r.send(p::article::kSearch, with(page(me), {{"sechKeyword", "螺纹"}}), code);
    r.send(p::article::kClearKeywords, {{"uId", me}}, code);

    // The centre: the own and another user's record, the followers, the history and a deletion
    // from it, the messages, a shared program, feedback.
    r.send(p::user::kCentreRecord, {{"uId", me}, {"otherUId", other}}, code);
    r.send(p::user::kCentreRecord, {{"uId", me}}, code);
    r.send(p::user::kFollowers, page(me), code);
    const auto history = r.send(p::user::kRecentViews, page(me), code);
    r.send(
        p::user::kDeleteRecentViews,
        {{"uId", me}, {"recentIds", "[" + text(first(history, "recentViewList"), "recvId") + "]"}},
        code);
    r.send(p::user::kVideoMessages, page(other), otherCode);
    r.send(p::user::kPostMessages, page(me), code);
    r.send(p::user::kShareProgram,
           {{"uId", me}, {"msTitle", "公制梯形外螺纹"}, {"msSource", "O0001\nG99 M03 S300\nM30"}},
           code);
    r.send(p::feedback::kSend,
           {{"ssUId", me}, {"ssTitle", ""}, {"ssContent", "能否加上退刀量?"}, {"ssHideName", "0"}},
           code);
    return r.take();
}

}  // namespace testing_support
