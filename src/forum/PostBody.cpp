/*
 * Turns the composer's attributed body into the fields a post is uploaded with, pairs a fetched
 * record's picture addresses with the names in its body, and rebuilds the body with its pictures
 * for display. composePostBody and renderPostBody both leave the encoding of names in the text to
 * protocol::post_body: composing feeds text pieces and picture marks to its Writer, and rendering
 * gets text pieces and picture indices back from its read callbacks. postPictures and
 * postPictureURLs share the JSON parsing of the address map and the name list, and any parse
 * failure counts as an empty map or list.
 */
#include "forum/PostBody.h"

#include <algorithm>
#include <map>
#include <utility>

#include "base/Pubilc.h"
#include "platform/core/Json.h"
#include "platform/ui/Image.h"
#include "protocol/PostBody.h"

std::string ImagePlaceholder(size_t index) {
    return protocol::post_body::pictureName(index);
}

std::optional<size_t> imagePlaceholderIndex(std::string_view name) {
    if (!name.starts_with(protocol::post_body::kNamePrefix)) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(protocol::post_body::kNamePrefix.size());
    // As "图片%zd" writes them: no sign, no leading zero, not absurdly long.
    if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0') ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    size_t index = 0;
    for (const char c : digits) {
        index = index * 10 + static_cast<size_t>(c - '0');
    }
    return index;
}

ComposedPostBody composePostBody(const ui::AttributedString& body) {
    ComposedPostBody composed;
    protocol::post_body::Writer writer;
    std::u32string typed;
    const auto& characters = body.characters();
    for (const auto& [range, attributes] : body.runs()) {
        for (size_t i = range.location; i < range.end(); ++i) {
            const char32_t c = characters[i];
            // Only an attachment character whose run carries an image becomes a picture; one
            // without an image stays in the typed text as it is.
            if (c == ui::kAttachmentCharacter && attributes.attachment &&
                attributes.attachment->image) {
                // The text typed since the last picture is written and emptied before the picture
                // mark, so text and pictures reach the writer in body order.
                writer.text(ui::toUtf8(std::exchange(typed, {})));
                writer.picture();
                composed.pictures.push_back(attributes.attachment->image);
            } else {
                typed.push_back(c);
            }
        }
    }
    // Writes the text after the last picture, which may be empty.
    writer.text(ui::toUtf8(typed));
    composed.artContent = writer.body();
    composed.artPicOccupy = writer.names();
    return composed;
}

namespace {

// The entries of the address map as texts, in the map's order; none for anything but an object.
std::vector<std::pair<std::string, std::string>> addressEntries(std::string_view artPicURL) {
    std::vector<std::pair<std::string, std::string>> entries;
    const auto map = core::parseJson(artPicURL);
    if (!map || !map->is_object()) {
        return entries;
    }
    for (const auto& [key, value] : map->items()) {
        // Values that are not strings, or are empty strings, are left out, so they never take a
        // picture slot.
        if (value.is_string() && !value.get_ref<const std::string&>().empty()) {
            entries.emplace_back(key, value.get<std::string>());
        }
    }
    return entries;
}

std::vector<std::string> pictureNames(std::string_view artPicOccupy) {
    std::vector<std::string> names;
    const auto list = core::parseJson(artPicOccupy);
    if (!list || !list->is_array()) {
        return names;
    }
    for (const auto& name : *list) {
        if (name.is_string()) {
            names.push_back(name.get<std::string>());
        }
    }
    return names;
}

}  // namespace

std::vector<PostPicture> postPictures(std::string_view artPicURL, std::string_view artPicOccupy) {
    auto entries = addressEntries(artPicURL);
    const auto names = pictureNames(artPicOccupy);
    std::vector<PostPicture> pictures;
    if (names.empty()) {
        // Body order: the entries keyed by a picture name by its number, then the others.
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            const auto ia = imagePlaceholderIndex(a.first);
            const auto ib = imagePlaceholderIndex(b.first);
            if (ia && ib) {
                return *ia < *ib;
            }
            return ia.has_value() && !ib.has_value();
        });
        for (auto& [key, url] : entries) {
            // A key that is not a picture name is given an empty name.
            pictures.push_back({imagePlaceholderIndex(key) ? key : std::string(), std::move(url)});
        }
        return pictures;
    }

    // Example: names ["图片0", "图片1"] and entries [("x","a"), ("图片1","b")]: the first pass gives 图片1
    // the entry "b", the second gives 图片0 the leftover "a".
    std::vector<bool> taken(entries.size(), false);
    std::vector<std::optional<size_t>> entryOfName(names.size());
    for (size_t n = 0; n < names.size(); ++n) {
        for (size_t e = 0; e < entries.size(); ++e) {
            if (!taken[e] && entries[e].first == names[n]) {
                taken[e] = true;
                entryOfName[n] = e;
                break;
            }
        }
    }
    // `next` only moves forward, so each leftover entry goes to at most one name, in entry order.
    size_t next = 0;
    for (size_t n = 0; n < names.size(); ++n) {
        while (!entryOfName[n] && next < entries.size()) {
            if (!taken[next]) {
                taken[next] = true;
                entryOfName[n] = next;
            }
            ++next;
        }
        // A name left with no entry gets no picture and is dropped.
        if (entryOfName[n]) {
            pictures.push_back({names[n], entries[*entryOfName[n]].second});
        }
    }
    // Entries no name took are kept at the end, with an empty name.
    for (size_t e = 0; e < entries.size(); ++e) {
        if (!taken[e]) {
            pictures.push_back({std::string(), entries[e].second});
        }
    }
    return pictures;
}

std::vector<std::string> postPictureURLs(std::string_view artPicURL) {
    std::vector<std::string> urls;
    // An empty name list gives no names, so the addresses come out in the sorted body order.
    for (auto& picture : postPictures(artPicURL, {})) {
        urls.push_back(std::move(picture.url));
    }
    return urls;
}

std::string plainPostBody(std::string_view text) {
    return protocol::post_body::typedText(text);
}

RenderedPostBody renderPostBody(
    std::string_view text, const std::vector<std::string>& names,
    const std::function<std::shared_ptr<ui::Image>(size_t name)>& pictureFor, double screenWidth) {
    ui::TextAttributes attributes;
    attributes.font = ui::Font::system(16);
    attributes.foregroundColor = Pubilc::colorWithHexString("4A4A4A");
    ui::ParagraphStyle paragraph;
    paragraph.lineSpacing = 4;
    attributes.paragraphStyle = paragraph;

    RenderedPostBody rendered;
    const auto append = [&](const std::string& piece) {
        rendered.text.append(ui::AttributedString(piece, attributes));
    };
    const double widest = widestPostPicture(screenWidth);
    protocol::post_body::read(text, names, append, [&](size_t name) {
        // Every picture, shown or not, starts on a new line.
        append("\n");
        const auto picture = pictureFor ? pictureFor(name) : nullptr;
        const ui::Size size = picture ? picture->size() : ui::Size{};
        // A missing picture, a zero size or a screen 50 points wide or narrower leaves the name as
        // text.
        if (size.width <= 0 || size.height <= 0 || widest <= 0) {
            append(names[name]);
            return;
        }
        // Example: a 1200 by 800 picture on a 375-point screen: widest 325, w 325, h about 216.7,
        // and imgHeight grows by about 231.7.
        const double w = std::min(size.width, widest);
        const double h = w * size.height / size.width;
        auto attachment = std::make_shared<ui::TextAttachment>();
        attachment->image = picture;
        attachment->bounds = {0, 10, w, h};
        attachment->name = names[name];
        auto placed = ui::AttributedString::withAttachment(std::move(attachment));
        // The picture's character gets the body's font, colour and line spacing, copied without an
        // attachment so the attachment just set stays.
        ui::TextAttributes around = attributes;
        around.attachment.reset();
        placed.addAttributes(around, {0, placed.length()});
        rendered.text.append(placed);
        rendered.imgHeight += h + 15;
    });
    return rendered;
}
