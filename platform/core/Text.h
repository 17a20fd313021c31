#pragma once

#include <string>
#include <string_view>

namespace core {

// The text without the spaces, tabs and line breaks around it.
std::string_view trimmed(std::string_view text);

// The text with `"`, `\` and control characters (below U+0020, and DEL) escaped as C writes them
// (\n, \t, \r, \x1b), so that printing it cannot move a terminal's cursor or send it commands.
std::string escaped(std::string_view text);
// escaped(text) in double quotes: how the screen text and the service stand-ins print a text.
std::string quote(std::string_view text);

}  // namespace core
