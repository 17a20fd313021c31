#pragma once

// What each operation of the protocol table sends: one record per kind of form, tied to its
// entries by the table Sends at the end (Request<entry> names an entry's record). A record names
// each field it fills once, in a member template, as a reply's record names its keys
// (ReplyReading.h), here written rather than read:
//
//     template <class Fields> constexpr void fields(Fields& f) { f("artId", artId); }
//
// `f.optional(name, field)` for a field sent only sometimes: an empty std::optional is not sent.
// The caller's field, "type" and "access_code" are no record's: the request layer fills them in
// from the entry. The names are held against each entry's field list when this compiles.

#include <array>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/core/Json.h"
#include "protocol/Operations.h"

namespace protocol {

// ---- forms many operations share

// A form of no fields but those the request layer fills in.
struct NoFields {
    template <class Fields>
    constexpr void fields(Fields&) {}
};

// A page of a list: "timeFlg" (when the list was asked for, Pubilc::getCurrentTime) and "offset"
// (the page).
struct Page {
    std::string timeFlg{};
    long long offset = 0;

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("timeFlg", timeFlg)("offset", offset);
    }
};

// A page of a user's list: the caller's own, or another user's ("otherUId").
struct UserPage {
    Page page{};
    std::optional<std::string> otherUId{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        page.fields(f);
        f.optional("otherUId", otherUId);
    }
};

// A phone number and a password.
struct Credentials {
    std::string uMark{};
    std::string uPsd{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("uMark", uMark)("uPsd", uPsd);
    }
};

// The push registration of a device ("uDeviceType" 1).
struct PushDevice {
    std::string uJGCommonRegId{};
    long long uDeviceType = 1;

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("uJGCommonRegId", uJGCommonRegId)("uDeviceType", uDeviceType);
    }
};

// A post, a video, a comment or a user named by its id.
struct PostRef {
    std::string artId{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("artId", artId);
    }
};
struct VideoRef {
    std::string vId{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("vId", vId);
    }
};
// Videos named in a JSON list ("vIds", center::jsonIdList's text).
struct VideoIds {
    std::string vIds{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("vIds", vIds);
    }
};
// A search keyword to keep in the history, and a page of a search.
struct Keyword {
    std::string sechHKeyword{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("sechHKeyword", sechHKeyword);
    }
};
struct SearchPage {
    std::string sechKeyword{};
    Page page{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("sechKeyword", sechKeyword);
        page.fields(f);
    }
};

// ---- each operation's own form

namespace login {
struct Register {
    std::string uMark{};
    std::string uPsd{};
    std::string uName{};
    std::string isuIds{};  // JSON text of the chosen skill tags' ids
    PushDevice device{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("uMark", uMark)("uPsd", uPsd)("uName", uName)("isuIds", isuIds);
        device.fields(f);
    }
};
struct QQSignIn {
    long long uType = 0;
    std::string uMark{};  // the QQ account's id
    std::string uName{};
    std::string uIcon{};
    PushDevice device{};
    std::string accessToken{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("uType", uType)("uMark", uMark)("uName", uName)("uIcon", uIcon);
        device.fields(f);
        f("accessToken", accessToken);
    }
};
}  // namespace login

namespace user {
struct NickName {
    std::string uName{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("uName", uName);
    }
};
struct Sex {
    long long uSex = 0;

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("uSex", uSex);
    }
};
struct Phone {
    std::string uMark{};
    std::string newUMark{};
    std::string uPsd{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("uMark", uMark)("newUMark", newUMark)("uPsd", uPsd);
    }
};
struct FollowUser {
    std::string folUId{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("folUId", folUId);
    }
};
// A centre record: the caller's own, or another user's.
struct CentreOf {
    std::optional<std::string> otherUId{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f.optional("otherUId", otherUId);
    }
};
struct RecentIds {
    std::string recentIds{};  // JSON text of the entries' ids

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("recentIds", recentIds);
    }
};
// A shared program: its text in the form, or (none here) as the file part "msSource".
struct Program {
    std::string msTitle{};
    std::optional<std::string> msSource{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("msTitle", msTitle).optional("msSource", msSource);
    }
};
}  // namespace user

namespace video {
struct Upload {
    std::string vDescribe{};
    long long vIsuId = 0;
    std::string vTitle{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("vDescribe", vDescribe)("vIsuId", vIsuId)("vTitle", vTitle);
    }
};
struct CategoryPage {
    std::string vIsuId{};
    Page page{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("vIsuId", vIsuId);
        page.fields(f);
    }
};
struct Uploader {
    std::string vUId{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("vUId", vUId);
    }
};
struct Comment {
    std::string vId{};
    std::string vComContent{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("vId", vId)("vComContent", vComContent);
    }
};
// A reply to a comment, as sent: the comment it is filed under, the entry and the user it answers.
struct CommentReply {
    std::string vComId{};
    std::string vComRId{};
    std::string vComRUId{};
    std::string vComRContent{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("vComId", vComId)("vComRId", vComRId)("vComRUId", vComRUId);
        f("vComRContent", vComRContent);
    }
};
struct CommentsPage {
    std::string vId{};
    Page page{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("vId", vId);
        page.fields(f);
    }
};
}  // namespace video

namespace article {
struct Publish {
    std::string artTitle{};
    std::string artContent{};
    std::optional<std::string> artPicOccupy{};  // JSON text of the pictures' names, with pictures
    std::string isuIds{};                       // JSON text of the chosen skill tags' ids

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("artTitle", artTitle)("artContent", artContent).optional("artPicOccupy", artPicOccupy);
        f("isuIds", isuIds);
    }
};
struct Comment {
    std::string artId{};
    std::string artComContent{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("artId", artId)("artComContent", artComContent);
    }
};
// A reply to a comment, as sent: the comment it is filed under, the entry and the user it answers.
struct CommentReply {
    std::string artComId{};
    std::string artComRId{};
    std::string artComRUId{};
    std::string artComRContent{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("artComId", artComId)("artComRId", artComRId)("artComRUId", artComRUId);
        f("artComRContent", artComRContent);
    }
};
struct DetailPage {
    std::string artId{};
    Page page{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("artId", artId);
        page.fields(f);
    }
};
// A comment starred ("artComId") or one of the caller's own deleted ("artAnsId").
struct CommentRef {
    std::optional<std::string> artComId{};
    std::optional<std::string> artAnsId{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f.optional("artComId", artComId).optional("artAnsId", artAnsId);
    }
};
struct Collect {
    std::string artComId{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("artComId", artComId);
    }
};
struct Uncollect {
    std::string artComIds{};  // JSON text of the comments' ids

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("artComIds", artComIds);
    }
};
}  // namespace article

namespace issue {
struct SaveTags {
    std::string isuIds{};  // JSON text of the tags' ids

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("isuIds", isuIds);
    }
};
}  // namespace issue

namespace message_code {
// An SMS code to "pNum"; "REG" asks for the registration's check.
struct Send {
    std::string pNum{};
    std::optional<std::string> REG{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("pNum", pNum).optional("REG", REG);
    }
};
struct Check {
    std::string pNum{};
    std::string msgCode{};

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("pNum", pNum)("msgCode", msgCode);
    }
};
}  // namespace message_code

namespace feedback {
struct Send {
    std::string ssTitle{};
    std::string ssContent{};
    long long ssHideName = 0;

    template <class Fields>
    constexpr void fields(Fields& f) {
        f("ssTitle", ssTitle)("ssContent", ssContent)("ssHideName", ssHideName);
    }
};
}  // namespace feedback

// What each operation sends: a record and the entries that send it. An operation named nowhere
// here sends NoFields.
template <class Form, const Operation&... Entries>
using Sends = EntryRow<Form, Entries...>;
// One row a record:
// clang-format off
using Sent = std::tuple<
    Sends<Credentials, login::kSignIn, user::kResetPassword>,
    Sends<login::Register, login::kRegister>,
    Sends<login::QQSignIn, login::kQQSignIn>,
    Sends<user::NickName, user::kChangeNickName>,
    Sends<user::Sex, user::kChangeSex>,
    Sends<user::Phone, user::kChangePhone>,
    Sends<user::FollowUser, user::kFollowUser>,
    Sends<UserPage, user::kFollowers, user::kSubscribedUploaders, video::kUserVideos,
          article::kFollowed, article::kUserPosts, article::kUserComments>,
    Sends<user::CentreOf, user::kCentreRecord>,
    Sends<Page, user::kRecentViews, user::kVideoMessages, user::kPostMessages, video::kFavourites,
          video::kKeywords, article::kRecommended, article::kKeywords, article::kFavourites>,
    Sends<PushDevice, user::kRegisterPush>,
    Sends<user::RecentIds, user::kDeleteRecentViews>,
    Sends<user::Program, user::kShareProgram>,
    Sends<video::Upload, video::kUpload>,
    Sends<VideoIds, video::kDeleteUploads, video::kRemoveFavourites>,
    Sends<video::CategoryPage, video::kCategory>,
    Sends<video::Uploader, video::kToggleSubscription>,
    Sends<VideoRef, video::kAddFavourite, video::kDetail>,
    Sends<video::Comment, video::kComment>,
    Sends<video::CommentReply, video::kReply>,
    Sends<video::CommentsPage, video::kComments>,
    Sends<Keyword, video::kSaveKeyword, article::kSaveKeyword>,
    Sends<SearchPage, video::kSearch, article::kSearch>,
    Sends<article::Publish, article::kPublish>,
    Sends<PostRef, article::kDelete, article::kStarPost, article::kFollowPost, article::kReport>,
    Sends<article::Comment, article::kComment>,
    Sends<article::CommentReply, article::kReply>,
    Sends<article::DetailPage, article::kDetail>,
    Sends<article::CommentRef, article::kStarOrDeleteComment>,
    Sends<article::Collect, article::kCollect>,
    Sends<article::Uncollect, article::kUncollect>,
    Sends<issue::SaveTags, issue::kSaveUserTags>,
    Sends<message_code::Send, message_code::kSend>,
    Sends<message_code::Check, message_code::kCheck>,
    Sends<feedback::Send, feedback::kSend>>;
// clang-format on

// The record of the entry's form: Request<video::kDetail> is VideoRef.
template <const Operation& Entry>
using Request = typename RecordOf<Entry, Sent, NoFields>::type;

// Writes a form's fields into a JSON object, each under its name (an empty optional not at all).
class FieldWriter {
  public:
    explicit FieldWriter(core::Json& object) : object_(object) {}

    FieldWriter& operator()(std::string_view name, const std::string& value) {
        object_[std::string(name)] = value;
        return *this;
    }
    FieldWriter& operator()(std::string_view name, long long value) {
        object_[std::string(name)] = value;
        return *this;
    }
    template <class T>
    FieldWriter& optional(std::string_view name, const std::optional<T>& value) {
        if (value) {
            (*this)(name, *value);
        }
        return *this;
    }

  private:
    core::Json& object_;
};

// The fields of a form as the request layer sends them, without the caller, "type" and
// "access_code".
template <class Form>
core::Json formFields(Form form) {
    core::Json object = core::Json::object();
    FieldWriter writer(object);
    form.fields(writer);
    return object;
}

// Reads a form's fields from a request, each under its name: the counterpart of FieldWriter, for
// the server. `lookup(name)` gives a field's text, or nothing when the request lacks it. A field
// the record always sends that is missing, or a whole-number field whose text is not one ("-12",
// "7"), stops the reading with its reason for the log; a field sent only sometimes is left empty
// when it is missing.
template <class Lookup>
class FieldReader {
  public:
    explicit FieldReader(const Lookup& lookup) : lookup_(lookup) {}

    FieldReader& operator()(std::string_view name, std::string& value) {
        if (const auto text = present(name)) {
            value = std::string(*text);
        }
        return *this;
    }
    FieldReader& operator()(std::string_view name, long long& value) {
        if (const auto text = present(name)) {
            const char* end = text->data() + text->size();
            const auto [stop, error] = std::from_chars(text->data(), end, value);
            if (text->empty() || error != std::errc() || stop != end) {
                refuse(std::string(name) + " not a whole number");
            }
        }
        return *this;
    }
    template <class T>
    FieldReader& optional(std::string_view name, std::optional<T>& value) {
        if (refusal_.empty() && lookup_(name)) {
            (*this)(name, value.emplace());
        }
        return *this;
    }

    // Why the form was not read; "" when it was.
    const std::string& refusal() const { return refusal_; }

  private:
    std::optional<std::string_view> present(std::string_view name) {
        if (!refusal_.empty()) {
            return std::nullopt;
        }
        auto text = lookup_(name);
        if (!text) {
            refuse(std::string(name) + " missing");
        }
        return text;
    }
    void refuse(std::string reason) {
        if (refusal_.empty()) {
            refusal_ = std::move(reason);
        }
    }

    const Lookup& lookup_;
    std::string refusal_;
};

// A form read from a request's fields (FieldReader), or why it could not be.
template <class Form>
struct FormRead {
    Form form{};
    std::string refusal{};  // "" when the form was read
};
template <class Form, class Lookup>
FormRead<Form> readFields(const Lookup& lookup) {
    FormRead<Form> read;
    FieldReader<Lookup> reader(lookup);
    read.form.fields(reader);
    read.refusal = reader.refusal();
    return read;
}

// Whether a form's fields are an entry's: every field it names is in the entry's list, sent
// always or sometimes as the list says, and no field the layer fills in; every field of the list
// but the caller is named.
class FieldCheck {
  public:
    constexpr explicit FieldCheck(const Operation& operation) : operation_(operation) {}

    template <class T>
    constexpr FieldCheck& operator()(std::string_view name, T&) {
        return field(name, false);
    }
    template <class T>
    constexpr FieldCheck& optional(std::string_view name, T&) {
        return field(name, true);
    }

    // After the form named its fields.
    constexpr bool matches() const {
        if (!ok_) {
            return false;
        }
        std::size_t listed = 0;
        forEachField(operation_.fields, [&](std::string_view name, bool) {
            listed += name == operation_.caller ? 0 : 1;
        });
        return listed == named_;
    }

  private:
    constexpr FieldCheck& field(std::string_view name, bool optional) {
        bool found = false;
        forEachField(operation_.fields, [&](std::string_view listed, bool sometimes) {
            found = found || (listed == name && sometimes == optional);
        });
        ok_ = ok_ && found && name != operation_.caller && name != kTypeField &&
              name != kAccessCodeField;
        ++named_;
        return *this;
    }

    const Operation& operation_;
    bool ok_ = true;
    std::size_t named_ = 0;
};

template <const Operation& Entry>
constexpr bool formMatches() {
    Request<Entry> form{};
    FieldCheck check(Entry);
    form.fields(check);
    return check.matches();
}

template <std::size_t... Index>
constexpr bool everyFormMatches(std::index_sequence<Index...>) {
    return (formMatches<*kOperations[Index]>() && ...);
}
static_assert(everyFormMatches(std::make_index_sequence<kOperations.size()>()),
              "an operation's form names other fields than its entry");

}  // namespace protocol
