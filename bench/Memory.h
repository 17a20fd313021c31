#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace bench_support {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), or -1.
inline long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.starts_with(prefix)) {
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
        }
    }
    return -1;
}

// Starts the peak (VmHWM) again from the present size; false where the kernel does not let us.
inline bool resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

}  // namespace bench_support
