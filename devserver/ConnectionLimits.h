#pragma once

#include <chrono>
#include <cstddef>

namespace devserver {

// How long and how much a connection may hold the server's workers.
struct ConnectionLimits {
    // Workers that serve connections; each holds one from its accept to its close.
    std::size_t workers = 32;
    // From a request's first byte to the end of its headers.
    std::chrono::milliseconds headerTime{10'000};
    // The request line and headers together.
    std::size_t headerBytes = 64 * 1024;
    // A connection's wait for its first request, and a kept-alive one's for its next.
    std::chrono::milliseconds idleTime{5'000};
    // Each read of a body, and each write of a reply, once it is under way.
    std::chrono::milliseconds ioTime{5'000};
    // Requests on one connection before it is closed.
    std::size_t requestsPerConnection = 100;
};

}  // namespace devserver
