#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace devserver {

// What the clients may take of the server. A connection costs its socket and memory, never a
// thread: threads move the bytes of every connection as they come, and handlers run on workers
// of their own while their connection waits.
struct ConnectionLimits {
    // Threads that read and write the connections, each with its own share of them.
    std::size_t ioThreads = 4;
    // Threads that run the handlers, one request each; more requests wait their turn. Stored
    // files and the fixed pages are answered on the connection's own thread, never queued.
    std::size_t workers = 8;
    // Connections open at once, in all and from one address; past either a new one is closed at
    // once, so one address cannot take every connection.
    unsigned connections = 4096;
    unsigned connectionsPerAddress = 64;
    // A connection that sends and takes nothing for this long is closed (whole seconds).
    std::chrono::seconds idleTime{5};
    // A request's line and headers must have come within this long of when the connection could
    // send them (its opening, or its last reply); a body then gets as long again to start, and
    // must come at least `bodyBytesPerSecond` on average after it, however long it is. Past the
    // three quarters of `connections` or of `formMemory` the server is pressed: a head gets one
    // second, and a body that sent less than that rate in its last second is cut.
    std::chrono::seconds headTime{10};
    std::size_t bodyBytesPerSecond = 8 * 1024;
    // What one connection may hold while it is read: its request line and headers must fit in
    // it (431 past it).
    std::size_t connectionMemory = 64 * 1024;
    // A form's fields together: a url-encoded body, or the text parts of a multipart one.
    std::size_t formBytes = 16 * 1024 * 1024;
    // Form fields held in memory by every request together and by those from one address; a
    // form's first 64 KB aside. Past either: 503, and the connection is closed.
    std::size_t formMemory = 128 * 1024 * 1024;
    std::size_t formMemoryPerAddress = 32 * 1024 * 1024;
    // A multipart body's files together, streamed to files of their own as they come.
    std::size_t uploadBytes = 64 * 1024 * 1024;
    // Uploaded files being received by every request together (DIR/incoming/); past it: 503,
    // and the connection is closed.
    std::uint64_t incomingBytes = std::uint64_t{4} << 30;
    // Free disk an upload leaves for the data: one that would take it is lost as on a full disk.
    std::uint64_t diskReserve = 64 * 1024 * 1024;
    // Password hashes (tens of MB and a tenth of a second each) run on threads of their own, at
    // most this many in flight from one address and this many waiting in all; a try past either
    // is told to try again later at once.
    std::size_t hashThreads = 2;
    std::size_t hashesPerAddress = 2;
    std::size_t hashesWaiting = 4;
};

}  // namespace devserver
