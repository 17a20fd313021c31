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

}  // namespace devserver
