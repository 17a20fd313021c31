#pragma once

#include <chrono>
#include <cstddef>

namespace devserver {

// What the clients may take of the server. A connection costs its socket and memory, never a
// thread: threads move the bytes of every connection as they come, and handlers run on workers
// of their own while their connection waits.
struct ConnectionLimits {
    // Threads that read and write the connections, each with its own share of them.
    std::size_t ioThreads = 4;
    // Threads that run the handlers, one request each; more requests wait their turn.
    std::size_t workers = 8;
    // Connections open at once, in all and from one address; past either a new one is closed at
    // once, so one address cannot take every connection.
    unsigned connections = 4096;
    unsigned connectionsPerAddress = 64;
    // A connection that sends and takes nothing for this long is closed (whole seconds).
    std::chrono::seconds idleTime{5};
    // What one connection may hold while it is read: its request line and headers must fit in
    // it (431 past it).
    std::size_t connectionMemory = 64 * 1024;
    // A form's fields together: a url-encoded body, or the text parts of a multipart one.
    std::size_t formBytes = 16 * 1024 * 1024;
    // A multipart body's files together, streamed to files of their own as they come.
    std::size_t uploadBytes = 64 * 1024 * 1024;
};

}  // namespace devserver
