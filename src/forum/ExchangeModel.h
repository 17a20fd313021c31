#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Json.h"

// How the forum's records take the values of a reply's entry: each field from the key of its
// own name, converted to the field's type, whatever JSON type the server chose; a missing or
// null key leaves the field empty. Keys no field names are ignored.
namespace forum {

// A text field: a text as it is, a number in decimal, true and false as "1" and "0"; "" for a
// missing or null key (or an array or object, which no text field holds).
std::string textField(const core::Json& entry, std::string_view key);
// A yes/no field: true, a non-zero number, or a text that begins with y, Y, t, T or a digit 1-9
// (after blanks); anything else is no.
bool boolField(const core::Json& entry, std::string_view key);
// A list field: the array under the key, else an empty array.
core::Json listField(const core::Json& entry, std::string_view key);

}  // namespace forum

// One forum post as the post lists receive it ("articles" of `article::kRecommended` and
// `kFollowed`, "userArticleList" of type 22). The lists own their records and change
// alreadyStarred, artStarCount and artIsFocused in place after a star or a follow.
class ExchangeModel {
  public:
    std::string artId;            // the post, sent back as "artId" by every operation on it
    std::string uId;              // its author
    std::string uName;            // the author's nickname
    std::string uIcon;            // the address of the author's avatar
    std::string artTitle;         // the title
    std::string artPicURL;        // JSON text of an object whose values are the pictures' addresses
    std::string artSummary;       // the beginning of the body as plain text
    std::string artViewCount;     // decimal
    bool artIsFocused = false;    // the signed-in user follows the post
    bool alreadyStarred = false;  // the signed-in user starred it
    std::string artStarCount;     // decimal
    std::string artCommentCount;  // decimal
    std::string artCreateTime;    // "yyyy-MM-dd HH:mm:ss"
    core::Json artIsu = core::Json::array();  // the skill tags, objects with "isuName"

    // The record of one entry of a reply.
    static std::shared_ptr<ExchangeModel> modelWithJSON(const core::Json& entry);
    // The records of a list of entries, in order; an entry that is not an object is skipped,
    // and a value that is not a list gives none.
    static std::vector<std::shared_ptr<ExchangeModel>> modelsWithJSON(const core::Json& list);

    // The record's fields under their own keys, as the server sends them.
    core::Json keyValues() const;

    // "#name# " for every tag, in order, each closed by a blank (the last one too).
    std::string tagsText() const;
};

// One of a user's comments on posts ("userArtAnswerList" of `article::kUserComments`). All text.
class UserAnswerModel {
  public:
    std::string artTitle;  // the post that was commented on
    std::string artAnsId;  // the comment, sent as "artAnsId" to delete it
    std::string uId;       // the commenting user
    std::string uName;
    std::string uIcon;
    std::string artAnsPicURL;      // the comment's pictures, as the server sends them
    std::string artAnsSummary;     // the beginning of the comment's text
    std::string artAnsStarCount;   // decimal
    std::string artAnsComCount;    // decimal
    std::string artAnsCreateTime;  // when it was written

    static std::shared_ptr<UserAnswerModel> modelWithJSON(const core::Json& entry);
    static std::vector<std::shared_ptr<UserAnswerModel>> modelsWithJSON(const core::Json& list);
};

// The post as the detail reply delivers it ("data" → "artComReply" → "article" of
// `article::kDetail`): the list record's fields with the whole body.
class HomeDetailTitleModel {
  public:
    std::string artId;
    std::string uId;
    std::string uName;
    std::string uIcon;
    std::string artTitle;
    std::string artPicURL;      // JSON text of an object whose values are the pictures' addresses
    std::string artOriginText;  // the whole body, a picture's name where the picture stands
    std::string artPicOccupy;   // JSON text of the pictures' names in body order
    std::string artViewCount;
    bool artIsFocused = false;
    bool alreadyStarred = false;
    std::string artStarCount;
    std::string artCommentCount;
    std::string artCreateTime;
    core::Json artIsu = core::Json::array();

    static std::shared_ptr<HomeDetailTitleModel> modelWithJSON(const core::Json& entry);
    std::string tagsText() const;
};

// "#%@# " for each tag's "isuName", in list order, joined without separator.
std::string postTagsText(const core::Json& artIsu);
