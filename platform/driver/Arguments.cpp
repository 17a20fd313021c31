/*
 * Reads the pieces of a driver command line. parseTextArgument splits a double-quoted text from an
 * optional #N suffix, keeping escape pairs whole while it looks for the closing quote and
 * resolving them with unescape afterwards. readText and readWords build on it for commands taking
 * one text or several words, and parseTag and parseDirection read tags and swipe directions.
 */
#include "platform/driver/Arguments.h"

namespace driver {

std::optional<int> parseInt(std::string_view s) {
    return parseNumber<int>(s);
}

// "#12" gives 12 and "#-3" gives -3, since from_chars takes a sign; "#" alone or "12" give none.
std::optional<int> parseTag(std::string_view s) {
    if (s.size() < 2 || s.front() != '#') {
        return std::nullopt;
    }
    return parseInt(s.substr(1));
}

std::string unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash that ends the text is kept as is.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        switch (s[++i]) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'b':
                out += '\b';
                break;
            default:
                out += s[i];
        }
    }
    return out;
}

TextArgument parseTextArgument(std::string_view arg) {
    TextArgument out;
    if (arg.empty() || arg.front() != '"') {
        out.text = std::string(arg);
        return out;
    }
    out.quoted = true;
    size_t i = 1;
    std::string raw;
    for (; i < arg.size(); ++i) {
        // An escape pair is copied whole so that \" does not end the text.
        if (arg[i] == '\\' && i + 1 < arg.size()) {
            raw += arg[i];
            raw += arg[++i];
        } else if (arg[i] == '"') {
            break;
        } else {
            raw += arg[i];
        }
    }
    if (i >= arg.size()) {
        out.valid = false;
        return out;
    }
    out.text = unescape(raw);
    // Anything after the closing quote must be #N with N of 1 or more: "\"OK\"#2" gives OK as the
    // second occurrence, while "\"OK\"x" or "\"OK\"#0" is invalid.
    const auto rest = arg.substr(i + 1);
    if (!rest.empty()) {
        auto n = parseTag(rest);
        if (!n || *n < 1) {
            out.valid = false;
        } else {
            out.occurrence = *n;
        }
    }
    return out;
}

std::optional<std::string> readText(std::string_view arg, bool bareEscapes) {
    const auto text = parseTextArgument(arg);
    // A command's one text has no occurrence, so a #N suffix makes it unreadable.
    if (!text.valid || text.occurrence != 0) {
        return std::nullopt;
    }
    if (!text.quoted && bareEscapes) {
        return unescape(arg);
    }
    return text.text;
}

std::optional<std::vector<TextArgument>> readWords(std::string_view arg) {
    std::vector<TextArgument> words;
    size_t at = 0;
    while (at < arg.size()) {
        if (arg[at] == ' ' || arg[at] == '\t') {
            ++at;
            continue;
        }
        size_t end = at;
        if (arg[at] == '"') {
            // To the closing quote, past escaped ones.
            for (++end; end < arg.size() && arg[end] != '"'; ++end) {
                end += arg[end] == '\\' ? 1 : 0;
            }
            if (end >= arg.size()) {
                return std::nullopt;
            }
            ++end;
        } else {
            end = std::min(arg.find_first_of(" \t", at), arg.size());
        }
        const auto word = arg.substr(at, end - at);
        auto text = readText(word);
        // A quoted word must end at a blank or the line's end: `"a"b` fails, as does `"a"#2`,
        // which readText refuses.
        if (!text || (end < arg.size() && arg[end] != ' ' && arg[end] != '\t')) {
            return std::nullopt;
        }
        words.push_back({std::move(*text), 0, word.front() == '"', true});
        at = end;
    }
    return words;
}

std::optional<SwipeDirection> parseDirection(std::string_view word) {
    if (word == "left") {
        return SwipeDirection::Left;
    }
    if (word == "right") {
        return SwipeDirection::Right;
    }
    if (word == "up") {
        return SwipeDirection::Up;
    }
    if (word == "down") {
        return SwipeDirection::Down;
    }
    return std::nullopt;
}

}  // namespace driver
