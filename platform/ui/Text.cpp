/*
 * Converts between UTF-8 and UTF-32, counting positions in characters (code points) rather than
 * bytes or UTF-16 units, and builds attributed strings and line layout on top. AttributedString
 * keeps UTF-32 text plus runs, each a length with attributes; the operations here keep run lengths
 * summing to the text length, and coalesce removes empty runs and equal neighbours. TextLayout
 * measures each character by a fixed rule, a full font size for wide characters and half for the
 * rest. Its constructor and wrap both feed those widths to the one breakLines routine, and
 * finished lines keep per-character edges for hit tests and character rectangles.
 */
#include "platform/ui/Text.h"

#include <algorithm>

#include "platform/core/Text.h"

namespace ui {

namespace {

// Written for any code point toUtf8 cannot encode.
constexpr char32_t kReplacement = 0xFFFD;

// Wide characters take a full font size of advance and give break opportunities on both sides; all
// below 0x1100 are narrow.
bool isWide(char32_t c) {
    if (c < 0x1100) {  // most text, and every program
        return false;
    }
    return (c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xA000 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
           (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Blanks that never start a wrap and that trailing widths ignore; unlike wordAt's blanks, line
// breaks are not among them.
bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

}  // namespace

// Each decodeCharacter call moves i past one character.
std::u32string toUtf32(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        out.push_back(decodeCharacter(s, i));
    }
    return out;
}

// Byte index reached by skipping characters from a clamped offset, stopping at the end: for "é"
// (two bytes) then "a", one character from 0 gives 2.
size_t byteOffsetAfter(std::string_view utf8, size_t from, size_t characters) {
    size_t i = std::min(from, utf8.size());
    for (; characters > 0 && i < utf8.size(); --characters) {
        decodeCharacter(utf8, i);
    }
    return i;
}

std::string toUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // Surrogate halves and values past U+10FFFF cannot be encoded, so they become U+FFFD.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            c = kReplacement;
        }
        // One to four bytes by value: U+00E9 becomes 0xC3 (0xC0 | 0xE9 >> 6) and 0xA9 (0x80 | 0xE9
        // & 0x3F).
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

size_t characterCount(std::string_view utf8) {
    size_t count = 0;
    for (size_t i = 0; i < utf8.size(); ++count) {
        decodeCharacter(utf8, i);
    }
    return count;
}

// The end is found by walking length characters from the start offset, so a range past the end is
// cut short.
std::string substringOf(std::string_view utf8, Range range) {
    const size_t start = byteOffsetAfter(utf8, 0, range.location);
    return textBetween(utf8, start, byteOffsetAfter(utf8, start, range.length));
}

std::string textBetween(std::string_view utf8, size_t start, size_t end) {
    // Decoded within the whole text: a bad byte comes out as the replacement character it reads as
    // there (cut off at `end`, it could read as another).
    std::u32string characters;
    for (size_t i = start; i < std::min(end, utf8.size());) {
        characters.push_back(decodeCharacter(utf8, i));
    }
    return toUtf8(characters);
}

// Clamps both ends in characters: "abc" with range {1, 5} and "X" gives "aX".
std::string replacingCharacters(std::string_view utf8, Range range, std::string_view replacement) {
    auto chars = toUtf32(utf8);
    const size_t start = std::min(range.location, chars.size());
    const size_t end = std::min(range.end(), chars.size());
    chars.replace(start, end - start, toUtf32(replacement));
    return toUtf8(chars);
}

// For a 3-character text, {5, 2} gives {3, 0} and {1, 9} gives {1, 2}.
Range clampedRange(std::string_view utf8, Range range) {
    const size_t n = characterCount(utf8);
    const size_t start = std::min(range.location, n);
    return {start, std::min(range.length, n - start)};
}

// The word is the longest non-blank run around index, and blanks here include line breaks. An
// index on a blank or past the end gives nullopt; in "ab cd", index 4 gives {3, 2}.
std::optional<Range> wordAt(std::u32string_view characters, size_t index) {
    const auto isBlank = [](char32_t c) {
        return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == 0x3000;
    };
    if (index >= characters.size() || isBlank(characters[index])) {
        return std::nullopt;
    }
    size_t start = index;
    size_t end = index + 1;
    while (start > 0 && !isBlank(characters[start - 1])) {
        --start;
    }
    while (end < characters.size() && !isBlank(characters[end])) {
        ++end;
    }
    return Range{start, end - start};
}

// index counts characters, not bytes.
std::optional<Range> wordAt(std::string_view utf8, size_t index) {
    return wordAt(toUtf32(utf8), index);
}

// Sums the UTF-16 units of the first characterIndex characters, stopping early if the text is
// shorter.
size_t utf16Offset(std::string_view utf8, size_t characterIndex) {
    size_t units = 0;
    for (size_t i = 0, k = 0; i < utf8.size() && k < characterIndex; ++k) {
        units += core::utf16Units(decodeCharacter(utf8, i));
    }
    return units;
}

// Widens a UTF-16 range to whole characters: if the second character takes two units, units {2, 1}
// give characters {1, 1}. An empty range gives length 0 at its character; a start past the end
// gives {character count, 0}.
Range characterRangeOfUtf16(std::string_view utf8, Range utf16Range) {
    const auto chars = toUtf32(utf8);
    const size_t n = chars.size();
    size_t first = n;  // the character that holds the range's first unit
    size_t last = 0;   // one past the last character that begins before the range's end
    size_t units = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t begin = units;
        units += core::utf16Units(chars[i]);
        if (first == n && units > utf16Range.location) {
            first = i;
        }
        if (begin < utf16Range.end()) {
            last = i + 1;
        }
    }
    if (first == n || utf16Range.length == 0) {
        return {first, 0};
    }
    return {first, last > first ? last - first : 0};
}

// MARK: - Attributes

void TextAttributes::merge(const TextAttributes& o) {
    // Only what `o` sets replaces ours.
    auto take = [](auto& mine, const auto& theirs) {
        // A set optional or non-null pointer in o wins; merge can add or replace but never clear
        // an attribute.
        if (theirs) {
            mine = theirs;
        }
    };
    take(font, o.font);
    take(foregroundColor, o.foregroundColor);
    take(backgroundColor, o.backgroundColor);
    take(paragraphStyle, o.paragraphStyle);
    take(underlineStyle, o.underlineStyle);
    take(kern, o.kern);
    take(link, o.link);
    take(attachment, o.attachment);
}

bool TextAttributes::empty() const {
    return *this == TextAttributes{};
}

// MARK: - AttributedString

AttributedString displayedText(const std::optional<AttributedString>& attributed,
                               std::string_view text, const Font& font, const Color& color) {
    // An attributed value wins outright; font and color only style plain text, as one run.
    if (attributed) {
        return *attributed;
    }
    TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = color;
    return AttributedString(text, attributes);
}

AttributedString::AttributedString(std::string_view text, const TextAttributes& attributes)
    : text_(toUtf32(text)) {
    // Empty text gets no runs, keeping the run total equal to the length.
    if (!text_.empty()) {
        runs_.push_back({text_.size(), attributes});
    }
}

// One attachment character in one run carrying only the attachment.
AttributedString AttributedString::withAttachment(std::shared_ptr<TextAttachment> attachment) {
    AttributedString s;
    s.text_.push_back(kAttachmentCharacter);
    TextAttributes attributes;
    attributes.attachment = std::move(attachment);
    s.runs_.push_back({1, std::move(attributes)});
    return s;
}

// Keeps start ≤ end ≤ length: for 5 characters, {3, 10} gives {3, 2} and {7, 1} gives {5, 0}.
Range AttributedString::clamp(Range r) const {
    const size_t start = std::min(r.location, text_.size());
    const size_t end = std::min(std::max(r.end(), start), text_.size());
    return {start, end - start};
}

// Linear walk; effective receives the whole run holding index. An index at or past the end gives
// default attributes and an empty range at the end.
TextAttributes AttributedString::attributesAt(size_t index, Range* effective) const {
    size_t start = 0;
    for (const auto& run : runs_) {
        if (index < start + run.length) {
            if (effective) {
                *effective = {start, run.length};
            }
            return run.attributes;
        }
        start += run.length;
    }
    if (effective) {
        *effective = {text_.size(), 0};
    }
    return {};
}

std::shared_ptr<TextAttachment> AttributedString::attachmentAt(size_t index) const {
    return attributesAt(index).attachment;
}

std::vector<std::pair<Range, TextAttributes>> AttributedString::runs() const {
    std::vector<std::pair<Range, TextAttributes>> out;
    size_t start = 0;
    for (const auto& run : runs_) {
        out.push_back({{start, run.length}, run.attributes});
        start += run.length;
    }
    return out;
}

// Ensures a boundary at index and returns the run starting there: runs [5, 3] and index 7 become
// [5, 2, 1], returning 2. An index at or past the end returns runs_.size().
size_t AttributedString::splitAt(size_t index) {
    size_t start = 0;
    for (size_t i = 0; i < runs_.size(); ++i) {
        if (index == start) {
            return i;
        }
        if (index < start + runs_[i].length) {
            Run tail{start + runs_[i].length - index, runs_[i].attributes};
            runs_[i].length = index - start;
            runs_.insert(runs_.begin() + static_cast<long>(i) + 1, std::move(tail));
            return i + 1;
        }
        start += runs_[i].length;
    }
    return runs_.size();
}

// Drops zero-length runs and joins equal neighbours, undoing extra boundaries from splitAt.
void AttributedString::coalesce() {
    std::vector<Run> merged;
    for (auto& run : runs_) {
        if (run.length == 0) {
            continue;
        }
        if (!merged.empty() && merged.back().attributes == run.attributes) {
            merged.back().length += run.length;
        } else {
            merged.push_back(std::move(run));
        }
    }
    runs_ = std::move(merged);
}

// Splitting at the start first keeps first valid, since the second split only inserts after it;
// runs from first to last then cover exactly the range.
void AttributedString::changeAttributes(Range range,
                                        const std::function<void(TextAttributes&)>& change) {
    range = clamp(range);
    if (range.length == 0) {
        return;
    }
    const size_t first = splitAt(range.location);
    const size_t last = splitAt(range.end());
    for (size_t i = first; i < last; ++i) {
        change(runs_[i].attributes);
    }
    coalesce();
}

// Only fields set in attributes replace the old ones.
void AttributedString::addAttributes(const TextAttributes& attributes, Range range) {
    changeAttributes(range, [&](TextAttributes& a) { a.merge(attributes); });
}

// Each covered run's whole attribute set is replaced.
void AttributedString::setAttributes(const TextAttributes& attributes, Range range) {
    changeAttributes(range, [&](TextAttributes& a) { a = attributes; });
}

// The covered runs are swapped for the replacement's and the text the same way, so the run total
// follows the length; a zero-length range is a pure insertion.
void AttributedString::replaceCharacters(Range range, const AttributedString& replacement) {
    range = clamp(range);
    const size_t first = splitAt(range.location);
    const size_t last = splitAt(range.end());
    runs_.erase(runs_.begin() + static_cast<long>(first), runs_.begin() + static_cast<long>(last));
    runs_.insert(runs_.begin() + static_cast<long>(first), replacement.runs_.begin(),
                 replacement.runs_.end());
    text_.replace(range.location, range.length, replacement.text_);
    coalesce();
}

// New text takes the first replaced character's attributes, else the one before the insertion
// point, else the first character's, else none; typing after a bold "b" stays bold.
void AttributedString::replaceCharacters(Range range, std::string_view replacement) {
    range = clamp(range);
    TextAttributes attributes;
    if (range.length > 0) {
        attributes = attributesAt(range.location);
    } else if (range.location > 0) {
        attributes = attributesAt(range.location - 1);
    } else if (!text_.empty()) {
        attributes = attributesAt(0);
    }
    // A plain string never carries an attachment along.
    attributes.attachment.reset();
    replaceCharacters(range, AttributedString(replacement, attributes));
}

void AttributedString::append(const AttributedString& other) {
    replaceCharacters({text_.size(), 0}, other);
}

// Runs are clipped to the range; runs [0,5) and [5,8) with range {3, 4} give two runs of 2.
AttributedString AttributedString::substring(Range range) const {
    range = clamp(range);
    AttributedString out;
    out.text_ = text_.substr(range.location, range.length);
    size_t start = 0;
    for (const auto& run : runs_) {
        const size_t a = std::max(start, range.location);
        const size_t b = std::min(start + run.length, range.end());
        if (a < b) {
            out.runs_.push_back({b - a, run.attributes});
        }
        start += run.length;
    }
    return out;
}

// MARK: - Layout

double TextLayout::advance(char32_t c, const Font& font) {
    // Line breaks take no width; at size 16 a narrow character advances 8 and a wide one 16.
    if (c == U'\n' || c == U'\r') {
        return 0;
    }
    return isWide(c) ? font.size : font.size / 2;
}

namespace {

// Where lines break, the one rule of every layout: a line break ends a line; a character that
// would pass `width` (when it is positive) starts the next one, which takes along what follows
// the line's last break opportunity (after a blank or a wide character or a picture, before a
// wide character or a picture). `advanceAt(i)` is a character's width, `pictureAt(i)` whether it
// is a picture, and `line(start, end)` takes each line's characters; at most `maximumLines` are
// made (0: no bound).
template <typename AdvanceAt, typename PictureAt, typename Line>
void breakLines(std::u32string_view chars, double width, int maximumLines, AdvanceAt advanceAt,
                PictureAt pictureAt, Line line) {
    const size_t n = chars.size();
    const bool wraps = width > 0;
    int made = 0;
    size_t start = 0;
    // True once the line budget is spent; maximumLines 0 never fills.
    const auto full = [&] { return maximumLines > 0 && made >= maximumLines; };
    const auto finish = [&](size_t end) {
        line(start, end);
        start = end;
        ++made;
    };
    double lineWidth = 0;
    size_t breakAfter = 0;  // a position after which the line may break; 0 for none
    for (size_t i = 0; i < n && !full(); ++i) {
        const char32_t c = chars[i];
        // A line break belongs to the line it ends; text ending in one makes no empty line after
        // it, as start then equals n.
        if (c == U'\n') {
            finish(i + 1);
            lineWidth = 0;
            breakAfter = 0;
            continue;
        }
        // Spaces never start a wrap, so they hang past the width; i > start keeps one character
        // per line even if wider than width. Example, width 20 and advance 8: in "ab cd", 'c'
        // would reach 32, so "ab " ends at its break opportunity 3 and "cd" follows.
        if (wraps && i > start && !isSpace(c) && lineWidth + advanceAt(i) > width + 1e-9) {
            // With no opportunity since start the break falls just before i, mid-word; otherwise
            // the characters after breakAfter carry over and their widths are summed again below.
            finish(breakAfter > start ? breakAfter : i);
            lineWidth = 0;
            for (size_t k = start; k < i; ++k) {
                lineWidth += advanceAt(k);
            }
            breakAfter = 0;
            // Once the budget is spent the rest of the text is dropped.
            if (full()) {
                break;
            }
        }
        lineWidth += advanceAt(i);
        // Opportunities after a blank, wide character or picture, and before a wide character or
        // picture.
        if (isSpace(c) || isWide(c) || pictureAt(i)) {
            breakAfter = i + 1;
        } else if (i + 1 < n && (isWide(chars[i + 1]) || pictureAt(i + 1))) {
            breakAfter = i + 1;
        }
    }
    // The last unfinished line, unless the budget is already spent.
    if (start < n && !full()) {
        finish(n);
    }
}

}  // namespace

// Collects per-character advance, height, picture and paragraph style from the runs, then has
// breakLines lay lines top to bottom.
TextLayout::TextLayout(const AttributedString& text, double width, const Font& defaultFont,
                       TextAlignment defaultAlignment, int maximumLines)
    : length_(text.length()) {
    const auto& chars = text.characters();
    const size_t n = chars.size();

    // Per character: advance, height, and the attributes that shape the line.
    std::vector<double> advances(n);
    std::vector<double> heights(n);
    std::vector<const TextAttachment*> attachments(n, nullptr);
    std::vector<ParagraphStyle> paragraphs(n);
    {
        size_t index = 0;
        for (const auto& [range, attributes] : text.runs()) {
            const Font font = attributes.font.value_or(defaultFont);
            ParagraphStyle paragraph = attributes.paragraphStyle.value_or(ParagraphStyle{});
            // A run's own paragraph style keeps its alignment; only runs without one take
            // defaultAlignment.
            if (!attributes.paragraphStyle) {
                paragraph.alignment = defaultAlignment;
            }
            for (size_t k = 0; k < range.length; ++k, ++index) {
                const char32_t c = chars[index];
                paragraphs[index] = paragraph;
                // Only the attachment character is a picture: its width is the attachment's, its
                // height at least one line, grown by height plus any positive y offset.
                if (attributes.attachment && c == kAttachmentCharacter) {
                    const Rect& b = attributes.attachment->bounds;
                    attachments[index] = attributes.attachment.get();
                    advances[index] = b.width();
                    heights[index] = std::max(lineHeight(font), b.height() + std::max(0.0, b.y()));
                } else {
                    // kern widens every character of the run, spaces included.
                    advances[index] = advance(c, font) + attributes.kern.value_or(0);
                    heights[index] = lineHeight(font);
                }
            }
        }
    }

    const bool wraps = width > 0;
    double y = 0;
    auto finishLine = [&](size_t start, size_t end) {  // characters [start, end)
        TextLine line;
        line.range = {start, end - start};
        // length + 1 x positions from 0, so character k spans edges[k] to edges[k+1].
        line.edges.reserve(line.range.length + 1);
        double x = 0;
        double h = start < n ? heights[start] : lineHeight(defaultFont);
        for (size_t i = start; i < end; ++i) {
            line.edges.push_back(x);
            x += advances[i];
            h = std::max(h, heights[i]);
        }
        line.edges.push_back(x);
        // Trailing spaces hang past the edge: they do not count for alignment.
        double visible = x;
        // A closing line break is skipped too.
        for (size_t i = end; i > start && (isSpace(chars[i - 1]) || chars[i - 1] == U'\n'); --i) {
            visible -= advances[i - 1];
        }
        const ParagraphStyle& paragraph = start < n ? paragraphs[start] : ParagraphStyle{};
        // Spacing goes only between lines, from the paragraph style of the line's first character.
        if (!lines_.empty()) {
            y += paragraph.lineSpacing;
        }
        line.y = y;
        line.height = h;
        line.width = x;
        // Alignment applies only when wrapping: width 100 with 60 visible puts Center at 20 and
        // Right at 40.
        if (wraps) {
            if (paragraph.alignment == TextAlignment::Center) {
                line.x = (width - visible) / 2;
            } else if (paragraph.alignment == TextAlignment::Right) {
                line.x = width - visible;
            }
        }
        y += h;
        lines_.push_back(std::move(line));
    };
    breakLines(
        chars, width, maximumLines, [&](size_t i) { return advances[i]; },
        [&](size_t i) { return attachments[i] != nullptr; }, finishLine);

    // The widest line without trailing spaces; height is the last line's bottom, 0 with no lines.
    for (const auto& line : lines_) {
        double visible = line.width;
        for (size_t i = line.range.end(); i > line.range.location && isSpace(chars[i - 1]); --i) {
            visible -= advances[i - 1];
        }
        used_.width = std::max(used_.width, visible);
    }
    used_.height = lines_.empty() ? 0 : lines_.back().y + lines_.back().height;
}

TextLayout::Wrapped TextLayout::wrap(std::u32string_view text, const Font& font, double width,
                                     int maximumLines) {
    // As the layout of the text with no attributes makes it, without its lines: every character
    // in one font, every line one line high.
    Wrapped wrapped;
    // Each line's width is the plain advance sum minus trailing spaces, its height one
    // lineHeight(font), with no spacing between lines.
    const auto advanceAt = [&](size_t i) { return advance(text[i], font); };
    breakLines(
        text, width, maximumLines, advanceAt, [](size_t) { return false; },
        [&](size_t start, size_t end) {
            double x = 0;
            for (size_t i = start; i < end; ++i) {
                x += advanceAt(i);
            }
            for (size_t i = end; i > start && isSpace(text[i - 1]); --i) {
                x -= advanceAt(i - 1);
            }
            wrapped.size.width = std::max(wrapped.size.width, x);
            wrapped.size.height += lineHeight(font);
            ++wrapped.lines;
        });
    return wrapped;
}

size_t TextLayout::characterIndexAt(Point p) const {
    for (const auto& line : lines_) {
        if (p.y < line.y || p.y >= line.y + line.height) {
            continue;
        }
        const double x = p.x - line.x;
        for (size_t k = 0; k < line.range.length; ++k) {
            if (x >= line.edges[k] && x < line.edges[k + 1]) {
                return line.range.location + k;
            }
        }
        return length_;
    }
    return length_;
}

// An index in no line, such as one cut off by maximumLines, gives a default Rect.
Rect TextLayout::rectForCharacter(size_t index) const {
    for (const auto& line : lines_) {
        if (line.range.contains(index)) {
            const size_t k = index - line.range.location;
            return {line.x + line.edges[k], line.y, line.edges[k + 1] - line.edges[k], line.height};
        }
    }
    return {};
}

// Converts to UTF-32 and returns only the size from wrap.
Size TextLayout::measure(std::string_view text, const Font& font, double width, int maximumLines) {
    return wrap(toUtf32(text), font, width, maximumLines).size;
}

}  // namespace ui
