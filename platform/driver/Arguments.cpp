#include "platform/driver/Arguments.h"

namespace driver {

std::optional<int> parseInt(std::string_view s) {
    return parseNumber<int>(s);
}

std::optional<int> parseTag(std::string_view s) {
    if (s.size() < 2 || s.front() != '#') {
        return std::nullopt;
    }
    return parseInt(s.substr(1));
}

std::string unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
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

std::vector<std::string_view> wordsOf(std::string_view s) {
    std::vector<std::string_view> words;
    for (size_t at = 0; at < s.size();) {
        const size_t end = std::min(s.find_first_of(" \t", at), s.size());
        if (end > at) {
            words.push_back(s.substr(at, end - at));
        }
        at = end + 1;
    }
    return words;
}

}  // namespace driver
