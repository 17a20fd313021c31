#pragma once

// The operations the app sends and the local server answers, each named once: its script, its
// "type", the form fields it carries, its file parts and who may send it. The app sends each
// entry's record of Requests.h, held to the entry's field list as it compiles, and its request
// layer fills the caller and "type" in from the entry; the server registers one handler per
// entry. Nothing here depends on either side.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace protocol {

// Who may send an operation.
enum class Access {
    // Sent by a signed-out person (sign-in, registration, SMS codes, password reset): the server
    // ignores any access code it carries, since the app keeps a retired one after a forced
    // sign-out and sends it along.
    Public,
    // Needs the access code of a signed-in user.
    SignedIn,
};

// One operation of a script. Field lists are names separated by spaces; a name ending in "?" is
// sent only sometimes (an optional filter, a second form of the same operation). "type" and
// "access_code" are never listed: the request layer adds them to every form. A file part may
// bear the name of a field sent only sometimes: that value comes one way or the other (a text
// too long for a form's fields comes as a file).
struct Operation {
    std::string_view script{};
    int type = 0;
    Access access = Access::SignedIn;
    std::string_view fields{};
    // The names of the multipart file parts it may carry.
    std::string_view files{};
    // The field in which the client names itself ("uId"), or empty: the server refuses a request
    // whose field names another user than its access code.
    std::string_view caller{};
    // Whether a repeat of it would store something again (a comment, a post, a code sent): the
    // app sends it with a key (kSendKeyHeader) kept until a reply comes, so that the person's
    // retry after a lost reply carries the same key, and the server answers a repeat of a key it
    // answered 200 with that first reply, running nothing. Not for what a repeat leaves as it was
    // (a setting, a deletion, an "insert or ignore") nor for toggles, whose repeat undoes.
    bool creates = false;
};

// The header that carries a send's key (see Operation::creates): a header, so that no form
// changes. A key is text of at most kMaxSendKeyLength characters.
inline constexpr std::string_view kSendKeyHeader = "Idempotency-Key";
inline constexpr std::size_t kMaxSendKeyLength = 64;

// The fields every form carries besides an operation's own.
inline constexpr std::string_view kTypeField = "type";
inline constexpr std::string_view kAccessCodeField = "access_code";

// Calls `visit(name, optional)` for each name of a field list.
template <class Visit>
constexpr void forEachField(std::string_view list, Visit&& visit) {
    while (!list.empty()) {
        const auto end = list.find(' ');
        std::string_view name = list.substr(0, end);
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        if (name.empty()) {
            continue;
        }
        const bool optional = name.back() == '?';
        if (optional) {
            name.remove_suffix(1);
        }
        visit(name, optional);
    }
}

// Whether a field list names `field` (sent always or sometimes).
constexpr bool listNames(std::string_view list, std::string_view field) {
    bool found = false;
    forEachField(list, [&](std::string_view name, bool) { found = found || name == field; });
    return found;
}

// Whether a handler of the operation may read `field`: one of its fields or file parts, its
// caller field, "type" or "access_code".
constexpr bool declares(const Operation& operation, std::string_view field) {
    return field == kTypeField || field == kAccessCodeField || field == operation.caller ||
           listNames(operation.fields, field) || listNames(operation.files, field);
}

// What is wrong with a form sent as `operation`, or nothing: a field it does not name, a field it
// always sends that is missing, a file part it does not name. `fieldNames` and `fileNames` are
// ranges of names ("type" and "access_code" among the fields are allowed).
template <class Fields, class Files>
std::optional<std::string> formProblem(const Operation& operation, const Fields& fieldNames,
                                       const Files& fileNames) {
    const auto where = [&] {
        return std::string(operation.script) + " type " + std::to_string(operation.type);
    };
    for (const auto& name : fieldNames) {
        if (name != kTypeField && name != kAccessCodeField && !listNames(operation.fields, name)) {
            return where() + " does not send the field \"" + std::string(name) + "\"";
        }
    }
    std::optional<std::string> missing;
    forEachField(operation.fields, [&](std::string_view field, bool optional) {
        if (optional || missing) {
            return;
        }
        bool sent = false;
        for (const auto& name : fieldNames) {
            sent = sent || name == field;
        }
        if (!sent) {
            missing = where() + " misses the field \"" + std::string(field) + "\"";
        }
    });
    if (missing) {
        return missing;
    }
    for (const auto& name : fileNames) {
        if (!listNames(operation.files, name)) {
            return where() + " does not send the file \"" + std::string(name) + "\"";
        }
    }
    return std::nullopt;
}

// The scripts.
inline constexpr std::string_view kLoginScript = "Login.php";
inline constexpr std::string_view kUserScript = "User.php";
inline constexpr std::string_view kVideoScript = "Video.php";
inline constexpr std::string_view kArticleScript = "Article.php";
inline constexpr std::string_view kIssueScript = "Issue.php";
inline constexpr std::string_view kManageScript = "Manage.php";
inline constexpr std::string_view kMessageCodeScript = "MessageCode.php";
inline constexpr std::string_view kFeedbackScript = "Feedback.php";

namespace login {
// Registration: the avatar, when one was chosen, as "uIcon".
inline constexpr Operation kRegister{.script = kLoginScript,
                                     .type = 1,
                                     .access = Access::Public,
                                     .fields = "uMark uPsd uName isuIds uJGCommonRegId uDeviceType",
                                     .files = "uIcon",
                                     .creates = true};
inline constexpr Operation kSignIn{
    .script = kLoginScript, .type = 2, .access = Access::Public, .fields = "uMark uPsd"};
// QQ sign-in, with the access token QQ issued.
inline constexpr Operation kQQSignIn{
    .script = kLoginScript,
    .type = 3,
    .access = Access::Public,
    .fields = "uType uMark uName uIcon uJGCommonRegId uDeviceType accessToken"};
}  // namespace login

namespace user {
inline constexpr Operation kChangeAvatar{
    .script = kUserScript, .type = 1, .fields = "uId", .files = "uIcon", .caller = "uId"};
inline constexpr Operation kChangeNickName{
    .script = kUserScript, .type = 2, .fields = "uId uName", .caller = "uId"};
inline constexpr Operation kChangeSex{
    .script = kUserScript, .type = 3, .fields = "uId uSex", .caller = "uId"};
inline constexpr Operation kChangePhone{
    .script = kUserScript, .type = 4, .fields = "uId uMark newUMark uPsd", .caller = "uId"};
inline constexpr Operation kFollowUser{
    .script = kUserScript, .type = 5, .fields = "folUId uId", .caller = "uId"};
inline constexpr Operation kFollowers{
    .script = kUserScript, .type = 6, .fields = "uId timeFlg offset otherUId?", .caller = "uId"};
// The password reset, sent signed out after an SMS check of the number.
inline constexpr Operation kResetPassword{
    .script = kUserScript, .type = 7, .access = Access::Public, .fields = "uMark uPsd"};
// A user's centre record: the caller's own, or another user's ("otherUId").
inline constexpr Operation kCentreRecord{
    .script = kUserScript, .type = 9, .fields = "uId otherUId?", .caller = "uId"};
// The browsing history.
inline constexpr Operation kRecentViews{
    .script = kUserScript, .type = 10, .fields = "uId timeFlg offset", .caller = "uId"};
// The uploaders a user subscribes to.
inline constexpr Operation kSubscribedUploaders{
    .script = kUserScript, .type = 11, .fields = "uId timeFlg offset otherUId?", .caller = "uId"};
// The message centre: comments on the caller's videos, and on the caller's posts.
inline constexpr Operation kVideoMessages{
    .script = kUserScript, .type = 12, .fields = "uId timeFlg offset", .caller = "uId"};
inline constexpr Operation kPostMessages{
    .script = kUserScript, .type = 13, .fields = "uId timeFlg offset", .caller = "uId"};
inline constexpr Operation kRegisterPush{
    .script = kUserScript, .type = 14, .fields = "uId uJGCommonRegId uDeviceType", .caller = "uId"};
inline constexpr Operation kDeleteRecentViews{
    .script = kUserScript, .type = 15, .fields = "uId recentIds", .caller = "uId"};
// A program shared from the program viewer; the reply carries its link. Its text goes in the
// form as "msSource" up to kProgramInFormBytes, which url-encoded (three bytes a byte at worst)
// stays within the server's 16 MB bound on a form's fields; a longer one goes as the multipart
// file part "msSource" (UTF-8 text), up to kMaxSharedProgramBytes, the server's bound on uploads.
inline constexpr Operation kShareProgram{.script = kUserScript,
                                         .type = 16,
                                         .fields = "uId msTitle msSource?",
                                         .files = "msSource",
                                         .caller = "uId",
                                         .creates = true};
inline constexpr std::size_t kProgramInFormBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxSharedProgramBytes = 64 * 1024 * 1024;
}  // namespace user

namespace video {
// An upload: the movie as "video", its cover as "cover". A repeat of the same movie and title
// is found by the server itself, as the same video.
inline constexpr Operation kUpload{.script = kVideoScript,
                                   .type = 1,
                                   .fields = "uId vDescribe vIsuId vTitle",
                                   .files = "video cover",
                                   .caller = "uId"};
inline constexpr Operation kDeleteUploads{
    .script = kVideoScript, .type = 2, .fields = "uId vIds", .caller = "uId"};
// A user's uploads: the caller's own, or another user's ("otherUId").
inline constexpr Operation kUserVideos{
    .script = kVideoScript, .type = 3, .fields = "uId otherUId? timeFlg offset", .caller = "uId"};
inline constexpr Operation kRecommended{
    .script = kVideoScript, .type = 5, .fields = "uId", .caller = "uId"};
// The videos of one skill category.
inline constexpr Operation kCategory{
    .script = kVideoScript, .type = 6, .fields = "vIsuId uId timeFlg offset", .caller = "uId"};
inline constexpr Operation kToggleSubscription{
    .script = kVideoScript, .type = 7, .fields = "uId vUId", .caller = "uId"};
inline constexpr Operation kAddFavourite{
    .script = kVideoScript, .type = 8, .fields = "uId vId", .caller = "uId"};
inline constexpr Operation kDetail{
    .script = kVideoScript, .type = 9, .fields = "uId vId", .caller = "uId"};
inline constexpr Operation kComment{.script = kVideoScript,
                                    .type = 10,
                                    .fields = "uId vId vComContent",
                                    .caller = "uId",
                                    .creates = true};
// A reply to a comment or to a reply; the sender names itself in "vComRRUId".
inline constexpr Operation kReply{.script = kVideoScript,
                                  .type = 11,
                                  .fields = "vComId vComRId vComRUId vComRRUId vComRContent",
                                  .caller = "vComRRUId",
                                  .creates = true};
inline constexpr Operation kComments{
    .script = kVideoScript, .type = 12, .fields = "uId vId timeFlg offset", .caller = "uId"};
inline constexpr Operation kFavourites{
    .script = kVideoScript, .type = 13, .fields = "uId timeFlg offset", .caller = "uId"};
inline constexpr Operation kRemoveFavourites{
    .script = kVideoScript, .type = 15, .fields = "uId vIds", .caller = "uId"};
// The search history and the search over the videos.
inline constexpr Operation kSaveKeyword{
    .script = kVideoScript, .type = 16, .fields = "uId sechHKeyword", .caller = "uId"};
inline constexpr Operation kKeywords{
    .script = kVideoScript, .type = 17, .fields = "uId timeFlg offset", .caller = "uId"};
inline constexpr Operation kClearKeywords{
    .script = kVideoScript, .type = 18, .fields = "uId", .caller = "uId"};
inline constexpr Operation kSearch{.script = kVideoScript,
                                   .type = 19,
                                   .fields = "uId sechKeyword timeFlg offset",
                                   .caller = "uId"};
}  // namespace video

namespace article {
// A new post; its pictures as "artPics[]", their places in the text in "artPicOccupy".
inline constexpr Operation kPublish{.script = kArticleScript,
                                    .type = 1,
                                    .fields = "uId artTitle artContent artPicOccupy? isuIds",
                                    .files = "artPics[]",
                                    .caller = "uId",
                                    .creates = true};
inline constexpr Operation kDelete{
    .script = kArticleScript, .type = 3, .fields = "uId artId", .caller = "uId"};
inline constexpr Operation kComment{.script = kArticleScript,
                                    .type = 5,
                                    .fields = "uId artId artComContent",
                                    .caller = "uId",
                                    .creates = true};
// A reply to a comment or to a reply; the sender names itself in "artComRRUId".
inline constexpr Operation kReply{
    .script = kArticleScript,
    .type = 6,
    .fields = "artComId artComRRUId artComRId artComRUId artComRContent",
    .caller = "artComRRUId",
    .creates = true};
// A post with a page of its comments.
inline constexpr Operation kDetail{
    .script = kArticleScript, .type = 7, .fields = "uId artId timeFlg offset", .caller = "uId"};
inline constexpr Operation kStarPost{
    .script = kArticleScript, .type = 8, .fields = "artId uId", .caller = "uId"};
// Two forms: with "artComId" it stars or un-stars a comment, with "artAnsId" it deletes one of
// the caller's own comments.
inline constexpr Operation kStarOrDeleteComment{
    .script = kArticleScript, .type = 9, .fields = "uId artComId? artAnsId?", .caller = "uId"};
inline constexpr const Operation& kStarComment = kStarOrDeleteComment;
inline constexpr const Operation& kDeleteComment = kStarOrDeleteComment;
inline constexpr Operation kRecommended{
    .script = kArticleScript, .type = 10, .fields = "uId timeFlg offset", .caller = "uId"};
inline constexpr Operation kFollowPost{
    .script = kArticleScript, .type = 11, .fields = "artId uId", .caller = "uId"};
// The posts a user follows: the caller's own, or another user's ("otherUId").
inline constexpr Operation kFollowed{.script = kArticleScript,
                                     .type = 12,
                                     .fields = "uId timeFlg offset otherUId?",
                                     .caller = "uId"};
// The search history and the search over the posts.
inline constexpr Operation kSaveKeyword{
    .script = kArticleScript, .type = 15, .fields = "uId sechHKeyword", .caller = "uId"};
inline constexpr Operation kKeywords{
    .script = kArticleScript, .type = 16, .fields = "uId timeFlg offset", .caller = "uId"};
inline constexpr Operation kClearKeywords{
    .script = kArticleScript, .type = 17, .fields = "uId", .caller = "uId"};
inline constexpr Operation kSearch{.script = kArticleScript,
                                   .type = 18,
                                   .fields = "uId sechKeyword timeFlg offset",
                                   .caller = "uId"};
// The caller's favourite comments.
inline constexpr Operation kFavourites{
    .script = kArticleScript, .type = 19, .fields = "uId timeFlg offset", .caller = "uId"};
inline constexpr Operation kCollect{
    .script = kArticleScript, .type = 20, .fields = "artComId uId", .caller = "uId"};
inline constexpr Operation kUncollect{
    .script = kArticleScript, .type = 21, .fields = "uId artComIds", .caller = "uId"};
// A user's posts and a user's comments: the caller's own, or another user's ("otherUId").
inline constexpr Operation kUserPosts{.script = kArticleScript,
                                      .type = 22,
                                      .fields = "uId timeFlg offset otherUId?",
                                      .caller = "uId"};
inline constexpr Operation kUserComments{.script = kArticleScript,
                                         .type = 23,
                                         .fields = "uId timeFlg offset otherUId?",
                                         .caller = "uId"};
// One report a user and post: a repeat stores nothing again.
inline constexpr Operation kReport{
    .script = kArticleScript, .type = 30, .fields = "artId uId", .caller = "uId"};
}  // namespace article

namespace issue {
// The skill tags (the server's skill categories).
inline constexpr Operation kTags{.script = kIssueScript, .type = 1, .access = Access::Public};
inline constexpr Operation kSaveUserTags{
    .script = kIssueScript, .type = 3, .fields = "uId isuIds", .caller = "uId"};
}  // namespace issue

namespace manage {
// The banner over the recommended posts.
inline constexpr Operation kBanner{.script = kManageScript, .type = 3};
}  // namespace manage

namespace message_code {
// Sends an SMS code to "pNum"; "REG" asks for the registration's check.
// A repeat after a lost reply is answered as the first was: no second code, none counted.
inline constexpr Operation kSend{.script = kMessageCodeScript,
                                 .type = 1,
                                 .access = Access::Public,
                                 .fields = "pNum REG?",
                                 .creates = true};
inline constexpr Operation kCheck{
    .script = kMessageCodeScript, .type = 2, .access = Access::Public, .fields = "pNum msgCode"};
}  // namespace message_code

namespace feedback {
inline constexpr Operation kSend{.script = kFeedbackScript,
                                 .type = 20,
                                 .fields = "ssUId ssTitle ssContent ssHideName",
                                 .caller = "ssUId",
                                 .creates = true};
}  // namespace feedback

// Every operation, once.
inline constexpr std::array kOperations = {
    &login::kRegister,
    &login::kSignIn,
    &login::kQQSignIn,
    &user::kChangeAvatar,
    &user::kChangeNickName,
    &user::kChangeSex,
    &user::kChangePhone,
    &user::kFollowUser,
    &user::kFollowers,
    &user::kResetPassword,
    &user::kCentreRecord,
    &user::kRecentViews,
    &user::kSubscribedUploaders,
    &user::kVideoMessages,
    &user::kPostMessages,
    &user::kRegisterPush,
    &user::kDeleteRecentViews,
    &user::kShareProgram,
    &video::kUpload,
    &video::kDeleteUploads,
    &video::kUserVideos,
    &video::kRecommended,
    &video::kCategory,
    &video::kToggleSubscription,
    &video::kAddFavourite,
    &video::kDetail,
    &video::kComment,
    &video::kReply,
    &video::kComments,
    &video::kFavourites,
    &video::kRemoveFavourites,
    &video::kSaveKeyword,
    &video::kKeywords,
    &video::kClearKeywords,
    &video::kSearch,
    &article::kPublish,
    &article::kDelete,
    &article::kComment,
    &article::kReply,
    &article::kDetail,
    &article::kStarPost,
    &article::kStarOrDeleteComment,
    &article::kRecommended,
    &article::kFollowPost,
    &article::kFollowed,
    &article::kSaveKeyword,
    &article::kKeywords,
    &article::kClearKeywords,
    &article::kSearch,
    &article::kFavourites,
    &article::kCollect,
    &article::kUncollect,
    &article::kUserPosts,
    &article::kUserComments,
    &article::kReport,
    &issue::kTags,
    &issue::kSaveUserTags,
    &manage::kBanner,
    &message_code::kSend,
    &message_code::kCheck,
    &feedback::kSend,
};

// A table that ties records to entries (the replies' in Replies.h, the forms' in Requests.h): a
// std::tuple of rows, each a record and the entries it belongs to.
template <class Record, const Operation&... Entries>
struct EntryRow {};
// The record of `Entry` in such a table; `None` for an entry no row names. Entries are told apart
// as template arguments (a type each), which compile-time address comparisons are not.
template <const Operation& Entry>
struct EntryTag {};
template <const Operation& Entry, class Table, class None>
struct RecordOf;
template <const Operation& Entry, class None>
struct RecordOf<Entry, std::tuple<>, None> {
    using type = None;
};
template <const Operation& Entry, class Record, const Operation&... Entries, class... Rest,
          class None>
struct RecordOf<Entry, std::tuple<EntryRow<Record, Entries...>, Rest...>, None> {
    using type =
        std::conditional_t<(std::is_same_v<EntryTag<Entry>, EntryTag<Entries>> || ...), Record,
                           typename RecordOf<Entry, std::tuple<Rest...>, None>::type>;
};

// The entry of a script's "type", or null.
constexpr const Operation* find(std::string_view script, int type) {
    for (const Operation* operation : kOperations) {
        if (operation->script == script && operation->type == type) {
            return operation;
        }
    }
    return nullptr;
}

}  // namespace protocol
