#pragma once

#include <functional>
#include <string>

namespace svc {

// Where the service stand-ins report what a person would notice (a share sheet, a banner, a
// sign-in window): standard output unless set, for as long as the platform context lasts. Tests
// capture or silence it; the host prints it.
// Lines never carry keys or secrets.
using OutputSink = std::function<void(const std::string& line)>;

// An empty sink restores standard output.
void setOutput(OutputSink sink);
void print(const std::string& line);

}  // namespace svc
