#pragma once

// A post's body as it travels: text with pictures between the words, each picture standing in
// the text as its name, "图片" and its place among the body's pictures from 0; the names go
// along in text order ("artPicOccupy"). The app writes and shows bodies, the server counts them
// and cuts their summaries: both read a body by the rule below.
//
// Which occurrence a name stands for. The body alone cannot tell a picture's name from the same
// characters typed, so the composer, which knows where its pictures are, writes the body so that
// only a picture's name reads as one: a word joiner (U+2060, shown as nothing) goes before a digit
// the person typed right after "图片" or right after a picture. Reading takes the listed names in
// their order, each once: a name stands at its first place after the previous name's where no
// digit follows it ("图片1" is not the start of "图片10"); every other occurrence is text, and a
// word joiner before a digit is dropped from it. A body written without joiners reads the same
// way, as well as its text allows.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace protocol::post_body {

inline constexpr std::string_view kNamePrefix = "图片";
inline constexpr std::string_view kWordJoiner = "\xE2\x81\xA0";  // U+2060

// The name of the index-th picture of a body: "图片%zd".
inline std::string pictureName(std::size_t index) {
    return std::string(kNamePrefix) + std::to_string(index);
}

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Writes a body from start to end: the text the person typed and the pictures between it.
class Writer {
  public:
    void text(std::string_view typed) {
        for (const char c : typed) {
            if (isDigit(c) && (afterName_ || body_.ends_with(kNamePrefix))) {
                body_ += kWordJoiner;
            }
            body_ += c;
            afterName_ = false;
        }
    }
    // The next picture, by its name.
    void picture() {
        names_.push_back(pictureName(names_.size()));
        body_ += names_.back();
        afterName_ = true;
    }

    const std::string& body() const { return body_; }
    const std::vector<std::string>& names() const { return names_; }

  private:
    std::string body_;
    std::vector<std::string> names_;
    bool afterName_ = false;
};

// Where a listed name stands in a body: a byte offset, and the name's index in the list.
struct NameAt {
    std::size_t at = 0;
    std::size_t name = 0;
    bool operator==(const NameAt&) const = default;
};

// The places of the listed names, in the list's order, by the rule above. A name that stands
// nowhere is left out; so is an empty one.
inline std::vector<NameAt> findNames(std::string_view body, const std::vector<std::string>& names) {
    std::vector<NameAt> found;
    std::size_t from = 0;
    for (std::size_t n = 0; n < names.size(); ++n) {
        const std::string& name = names[n];
        if (name.empty()) {
            continue;
        }
        // A name begins with a whole character, so it is found only where one begins.
        for (std::size_t at = body.find(name, from); at != std::string_view::npos;
             at = body.find(name, at + 1)) {
            const std::size_t end = at + name.size();
            if (end == body.size() || !isDigit(body[end])) {
                found.push_back({at, n});
                from = end;
                break;
            }
        }
    }
    return found;
}

// A piece of a body's text as the person typed it: without the word joiners before digits.
inline std::string typedText(std::string_view piece) {
    std::string text;
    text.reserve(piece.size());
    for (std::size_t i = 0; i < piece.size(); ++i) {
        if (piece.compare(i, kWordJoiner.size(), kWordJoiner) == 0 &&
            i + kWordJoiner.size() < piece.size() && isDigit(piece[i + kWordJoiner.size()])) {
            i += kWordJoiner.size() - 1;
            continue;
        }
        text += piece[i];
    }
    return text;
}

// Reads a body from start to end: `onText(std::string)` for each piece of text between the
// pictures, as typed (never empty), and `onPicture(std::size_t name)` for each picture.
template <class OnText, class OnPicture>
void read(std::string_view body, const std::vector<std::string>& names, OnText&& onText,
          OnPicture&& onPicture) {
    std::size_t at = 0;
    const auto textUpTo = [&](std::size_t end) {
        if (end > at) {
            if (auto text = typedText(body.substr(at, end - at)); !text.empty()) {
                onText(std::move(text));
            }
        }
    };
    for (const auto& name : findNames(body, names)) {
        textUpTo(name.at);
        onPicture(name.name);
        at = name.at + names[name.name].size();
    }
    textUpTo(body.size());
}

}  // namespace protocol::post_body
