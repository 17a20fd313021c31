#pragma once

#include <optional>
#include <string>
#include <string_view>

// Times as the app writes and reads them, in the server's local time.
namespace devserver {

// A moment on the server's clock as "yyyy-MM-dd HH:mm:ss".
std::string timeText(double seconds);

// The client's "timeFlg", "yyyy-MM-dd HH:mm:ss:SSS", as seconds; nothing when it is not such a
// time.
std::optional<double> parseTimeFlag(std::string_view text);

class Request;
// The page cut of a list: the end of the millisecond "timeFlg" names (the app took it when it
// asked for the list's first page), so that entries written later do not shift the later pages;
// now when there is none.
double cutOf(const Request& request);

}  // namespace devserver
