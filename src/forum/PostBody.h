#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Text.h"

namespace ui {
class Image;
}

// A post's body is text with pictures between the words. On the way to the server each picture
// stands in the text as its name, "图片" and its place among the body's pictures from 0
// ("artContent"), the names go along in text order ("artPicOccupy") and the pictures as the
// upload's parts in the same order ("artPics[]"). On the way back the record carries the text
// with the names ("artOriginText"), the names ("artPicOccupy", JSON text) and the pictures'
// addresses ("artPicURL", JSON text of an object; this server keys each address by its
// picture's name). Which occurrence of a name is its picture, and how typed text that reads
// like a name stays text, is protocol/PostBody.h's one rule, which the server reads by too.

// The name of the index-th picture of a body: "图片%zd".
std::string ImagePlaceholder(size_t index);
// The index a name stands for ("图片12" -> 12), or nothing for any other text.
std::optional<size_t> imagePlaceholderIndex(std::string_view name);

// What the composer sends for a body.
struct ComposedPostBody {
    std::string artContent;                            // the text, a name where a picture stood
    std::vector<std::string> artPicOccupy;             // the names, in text order
    std::vector<std::shared_ptr<ui::Image>> pictures;  // the i-th named by artPicOccupy[i]
};
// Walks the body from start to end: each picture in its flow becomes the next name (图片0,
// 图片1, ...) and joins the pictures; the text is written so that none of it reads as a name.
ComposedPostBody composePostBody(const ui::AttributedString& body);

// One picture of a post: the name that stands for it in the body, and its address.
struct PostPicture {
    std::string name;  // empty when no name of the body claims the address
    std::string url;
};
// The pictures of a record. An address keyed by a listed name belongs to that name; the names
// left take the addresses left, in order. Without names (a post row), the addresses come in body
// order: those keyed by a picture name by its number, then the others. A map that is not a JSON
// object, or names that are not a JSON array of texts, count as none.
std::vector<PostPicture> postPictures(std::string_view artPicURL, std::string_view artPicOccupy);
// The addresses alone, in body order.
std::vector<std::string> postPictureURLs(std::string_view artPicURL);

// The body as plain text, as the person typed it, with each picture's name where it stands.
std::string plainPostBody(std::string_view text);

// The body with its pictures in place, as the post detail shows it.
struct RenderedPostBody {
    ui::AttributedString text;
    double imgHeight = 0;  // the height of the pictures placed, each plus 15
};
// Each picture's name (`names` in body order) gets a line break before it and is replaced by its
// picture: w is the picture's width, at most `screenWidth` - 50, and h = w over its aspect; the
// picture sits 10 points above the baseline. The whole text is in the system font of 16, colour
// 4A4A4A, line spacing 4. A name whose picture is missing, or has no width or height, stays as
// its text.
// The widest a picture of the body is shown, in points.
inline double widestPostPicture(double screenWidth) {
    return screenWidth - 50;
}
RenderedPostBody renderPostBody(
    std::string_view text, const std::vector<std::string>& names,
    const std::function<std::shared_ptr<ui::Image>(size_t name)>& pictureFor, double screenWidth);
