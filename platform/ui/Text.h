#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

class Image;

// A run of characters. Text positions count Unicode characters (code points), not bytes: the
// texts are mostly Chinese, and a caret or a tap lands between characters.
struct Range {
    size_t location = 0;
    size_t length = 0;
    size_t end() const { return location + length; }
    bool contains(size_t index) const { return index >= location && index < end(); }
    friend bool operator==(const Range&, const Range&) = default;
};

// UTF-8 helpers on character positions. Invalid bytes decode as U+FFFD.

// The character that starts at byte `i` of `utf8`; moves `i` past it. A byte that starts no valid
// sequence is one U+FFFD, and so is a sequence cut short by the end of the text (all of it).
inline char32_t decodeCharacter(std::string_view utf8, size_t& i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    const size_t extra = (b & 0xE0) == 0xC0   ? 1
                         : (b & 0xF0) == 0xE0 ? 2
                         : (b & 0xF8) == 0xF0 ? 3
                                              : 0;
    if (extra == 0) {
        ++i;
        return 0xFFFD;
    }
    if (i + extra >= utf8.size()) {
        i = utf8.size();
        return 0xFFFD;
    }
    char32_t c = b & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
        const auto cb = static_cast<unsigned char>(utf8[i + k]);
        if ((cb & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (cb & 0x3F);
    }
    i += extra + 1;
    return c;
}
// The byte where the character `characters` after the one at byte `from` starts (the text's
// length past its end).
size_t byteOffsetAfter(std::string_view utf8, size_t from, size_t characters);

std::u32string toUtf32(std::string_view utf8);
std::string toUtf8(std::u32string_view text);
size_t characterCount(std::string_view utf8);
// The characters of `range`, clamped to the text.
std::string substringOf(std::string_view utf8, Range range);
// The characters from byte `start` to byte `end` (where characters start), read in place: what
// substringOf gives for them.
std::string textBetween(std::string_view utf8, size_t start, size_t end);
// `utf8` with the characters of `range` (clamped) replaced by `replacement`.
std::string replacingCharacters(std::string_view utf8, Range range, std::string_view replacement);
// `range` cut to the characters of `utf8` (a selection within the text).
Range clampedRange(std::string_view utf8, Range range);
// The word holding the character at `index`: the run of characters between blanks (spaces,
// tabs, line breaks, the ideographic space); none at a blank or past the end.
std::optional<Range> wordAt(std::string_view utf8, size_t index);
std::optional<Range> wordAt(std::u32string_view characters, size_t index);

// How long a finger rests on text, without moving, before it selects and the edit menu shows.
inline constexpr double kTextLongPressDuration = 0.5;

// The phone counts text in UTF-16 units (core::utf16Length). Services that speak in such ranges
// convert with these.
// The UTF-16 offset of the character at `characterIndex` (the text's length past its end).
size_t utf16Offset(std::string_view utf8, size_t characterIndex);
// The characters covered by a range of UTF-16 units, clamped to the text; a range that starts or
// ends inside a character takes the whole character.
Range characterRangeOfUtf16(std::string_view utf8, Range utf16Range);

enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

struct ParagraphStyle {
    double lineSpacing = 0;  // extra points between lines
    TextAlignment alignment = TextAlignment::Natural;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

// A picture in the flow of a text. It stands as one object replacement character (U+FFFC);
// `bounds` gives its size and its lift above the baseline (y).
struct TextAttachment {
    std::shared_ptr<Image> image;
    Rect bounds;
    // What the picture stands for where its image has no resource name (a downloaded picture):
    // the screen text shows it and a finger aims at it by it.
    std::string name;
};

inline constexpr char32_t kAttachmentCharacter = 0xFFFC;

struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> foregroundColor;
    std::optional<Color> backgroundColor;
    std::optional<ParagraphStyle> paragraphStyle;
    std::optional<int> underlineStyle;  // 0 none, 1 single
    std::optional<double> kern;
    std::optional<std::string> link;
    std::shared_ptr<TextAttachment> attachment;

    // Sets every attribute that `other` sets.
    void merge(const TextAttributes& other);
    bool empty() const;
    friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

// Text with attributes over ranges. Every character has exactly one set of attributes; adjacent
// characters with equal attributes share a run.
class AttributedString {
  public:
    AttributedString() = default;
    explicit AttributedString(std::string_view text, const TextAttributes& attributes = {});
    // One attachment character carrying `attachment`.
    static AttributedString withAttachment(std::shared_ptr<TextAttachment> attachment);

    std::string string() const { return toUtf8(text_); }
    const std::u32string& characters() const { return text_; }
    size_t length() const { return text_.size(); }
    bool empty() const { return text_.empty(); }

    // The attributes at `index` and, when asked, the whole run that shares them.
    TextAttributes attributesAt(size_t index, Range* effectiveRange = nullptr) const;
    std::shared_ptr<TextAttachment> attachmentAt(size_t index) const;
    // Every run in order, with its range.
    std::vector<std::pair<Range, TextAttributes>> runs() const;

    void addAttributes(const TextAttributes& attributes, Range range);
    void setAttributes(const TextAttributes& attributes, Range range);
    // Replaces the characters of `range`; a plain string takes the attributes of the first
    // replaced character, or of the character before when nothing is replaced.
    void replaceCharacters(Range range, const AttributedString& replacement);
    void replaceCharacters(Range range, std::string_view replacement);
    void append(const AttributedString& other);
    AttributedString substring(Range range) const;

    friend bool operator==(const AttributedString&, const AttributedString&) = default;

  private:
    struct Run {
        size_t length;
        TextAttributes attributes;
        friend bool operator==(const Run&, const Run&) = default;
    };
    Range clamp(Range range) const;
    // Splits the runs so that `index` starts one; returns that run's position.
    size_t splitAt(size_t index);
    void coalesce();
    // Applies `change` to the attributes of every run inside `range`.
    void changeAttributes(Range range, const std::function<void(TextAttributes&)>& change);

    std::u32string text_;
    std::vector<Run> runs_;
};

// What a label or text view shows: its attributed text if it has one, else its plain text in
// its font and colour.
AttributedString displayedText(const std::optional<AttributedString>& attributed,
                               std::string_view text, const Font& font, const Color& color);

// One laid-out line: its characters (a closing line break included), its box, and the x of
// every character's left edge plus the line's end.
struct TextLine {
    Range range;
    double y = 0;
    double height = 0;
    double x = 0;  // offset of the line from the alignment
    double width = 0;
    std::vector<double> edges;  // range.length + 1 positions, relative to x
};

// A simple, deterministic text layout standing in for the platform's text system. A character
// of the East Asian wide ranges is as wide as the font size, any other half of it; a line is
// 1.2 font sizes high plus the paragraph's line spacing between lines; an attachment takes its
// bounds. Lines break at spaces, between wide characters and at line breaks; a word too long
// for the line breaks between characters.
class TextLayout {
  public:
    // `width` <= 0 lays out without wrapping; `maximumLines` 0 has no limit.
    TextLayout(const AttributedString& text, double width, const Font& defaultFont,
               TextAlignment defaultAlignment = TextAlignment::Natural, int maximumLines = 0);

    const std::vector<TextLine>& lines() const { return lines_; }
    // The size the lines take (the platform's used rectangle).
    Size usedSize() const { return used_; }
    // The character under `point` (in the layout's coordinates), or the text's length when no
    // character is there.
    size_t characterIndexAt(Point point) const;
    // The box of one character, or an empty rect beyond the text.
    Rect rectForCharacter(size_t index) const;

    static double advance(char32_t character, const Font& font);
    static double lineHeight(const Font& font) { return font.size * 1.2; }
    // The size of a plain text in one font.
    static Size measure(std::string_view text, const Font& font, double width,
                        int maximumLines = 0);
    // How a plain text in one font wraps at `width`: its count of lines and the size they take,
    // as its layout has them, found without making the lines.
    struct Wrapped {
        int lines = 0;
        Size size;
    };
    static Wrapped wrap(std::u32string_view text, const Font& font, double width,
                        int maximumLines = 0);

  private:
    size_t length_ = 0;
    std::vector<TextLine> lines_;
    Size used_;
};

}  // namespace ui
