#pragma once

#include <optional>
#include <string>
#include <string_view>

// Times as the app writes and reads them, in the server's local time.
namespace devserver {

// A moment on the server's clock as "yyyy-MM-dd HH:mm:ss".
std::string timeText(double seconds);

// Whether the client's "timeFlg" is "yyyy-MM-dd HH:mm:ss:SSS" naming a moment of the calendar
// (digits only, a day the month has, 23:59:59.999 at most). The client's clock and zone are its
// own, so the moment is not compared with the server's.
bool isTimeFlag(std::string_view text);

}  // namespace devserver
