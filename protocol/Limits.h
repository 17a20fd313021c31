#pragma once

// The lengths of every text the server keeps, each named once: what a person types (the app says
// so before it sends) and what the app or a sign-in service fills in. The server refuses a text
// past its limit. Nothing here depends on either side.

#include <cstddef>
#include <string_view>

#include "platform/core/Text.h"

namespace protocol {

// How a limit counts a text: in UTF-16 units, as the phone's text fields count (a character
// beyond the basic plane, an emoji, is two), or in characters (code points).
enum class Counting { Utf16Units, Characters };

struct TextLimit {
    std::size_t most = 0;
    Counting counting = Counting::Characters;
};

// The length of UTF-8 text as `counting` counts it (core::textLength: a byte that begins no
// well-formed sequence counts as one character, and the server refuses such text anyway).
constexpr std::size_t textLength(std::string_view utf8, Counting counting) {
    const auto length = core::textLength(utf8);
    return counting == Counting::Utf16Units ? length.utf16Units : length.characters;
}

constexpr std::size_t textLength(std::string_view utf8, const TextLimit& limit) {
    return textLength(utf8, limit.counting);
}

// Whether the text is within the limit.
constexpr bool fits(std::string_view utf8, const TextLimit& limit) {
    return textLength(utf8, limit) <= limit.most;
}

namespace limits {

// A nickname (at registration and in the settings).
inline constexpr TextLimit kNickName{20, Counting::Characters};
// A password (at registration and a new one), at least kPasswordLeast.
inline constexpr std::size_t kPasswordLeast = 6;
inline constexpr TextLimit kPassword{16, Counting::Utf16Units};
// A video's title and description on the upload form.
inline constexpr TextLimit kVideoTitle{60, Counting::Utf16Units};
inline constexpr TextLimit kVideoDescription{40, Counting::Utf16Units};
// A comment or reply on a video.
inline constexpr TextLimit kVideoComment{50, Counting::Utf16Units};
// A post's title, and its body, in which a picture counts as one unit.
inline constexpr TextLimit kPostTitle{25, Counting::Utf16Units};
inline constexpr std::size_t kPostBodyLeast = 10;
inline constexpr TextLimit kPostBody{400, Counting::Utf16Units};
// A comment or reply on a post.
inline constexpr TextLimit kPostComment{500, Counting::Characters};
// A searched keyword, kept in the search history.
inline constexpr TextLimit kSearchKeyword{50, Counting::Characters};
// The text of a feedback, and its title.
inline constexpr TextLimit kFeedback{2000, Counting::Characters};
inline constexpr TextLimit kFeedbackTitle{100, Counting::Characters};

// A picture's name in a post's body, as the body and "artPicOccupy" carry it: the app writes
// "图片0", "图片1" and so on.
inline constexpr TextLimit kPictureName{32, Counting::Characters};
// The pictures of a post.
inline constexpr std::size_t kPostPictures = 20;
// "artPicOccupy", kept as sent: the JSON list of those names, with room for kPostPictures of
// them at their longest even were every character written as a six-character escape.
inline constexpr TextLimit kPictureNames{4096, Counting::Characters};
static_assert(
    kPictureNames.most >= 2 + kPostPictures * (kPictureName.most * 6 + 2 + 4) + 2,
    "brackets, and each name escaped, quoted, and set on a line of its own after a comma");

// The name of a program shared from the program viewer (its file's name).
inline constexpr TextLimit kProgramTitle{100, Counting::Characters};
// The push service's identifier of a phone, as the app sends it at sign-in.
inline constexpr TextLimit kPushId{128, Counting::Characters};
// What a QQ sign-in hands over: the account's identifier, its nickname and its avatar's address.
inline constexpr TextLimit kQQOpenId{1024, Counting::Characters};
inline constexpr TextLimit kQQName{64, Counting::Characters};
inline constexpr TextLimit kQQAvatar{1024, Counting::Characters};

}  // namespace limits

}  // namespace protocol
