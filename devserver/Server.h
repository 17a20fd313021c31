#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "devserver/ConnectionLimits.h"
#include "devserver/Log.h"
#include "devserver/Router.h"
#include "devserver/Services.h"
#include "devserver/Store.h"

namespace httplib {
class ContentReader;
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace devserver {

struct ServerOptions {
    std::filesystem::path dataDir{};
    // Where the log goes besides the terminal; empty: the terminal only.
    std::filesystem::path logFile{};
    // Whether log lines also go to stdout.
    bool echo = true;
    LogRotation logRotation{};
    ConnectionLimits connections{};
    std::shared_ptr<const core::Clock> clock = std::make_shared<core::SystemClock>();
    PasswordHashing passwordHashing = PasswordHashing::Interactive;
    std::string qqTokenKey{};
    // Stored files go out at most this many bytes a second (0: as fast as they can), so that a
    // person can watch a download's progress in the app.
    std::size_t fileBytesPerSecond = 0;
    Bounds bounds{};
};

// The HTTP side: form posts to /tornivoApp/api/SCRIPT go through the router, one at a time; the
// fixed pages under /ds/123/ and the stored files under /files/ are served as they are.
class Server {
  public:
    // Opens the data folder and runs the seeds it has not had yet. Nothing and `error` set on a
    // failure.
    static std::unique_ptr<Server> create(ServerOptions options, const Router& router,
                                          std::string& error);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds the address; port 0 takes any free port. False when it cannot.
    bool bind(const std::string& host, int port);
    int port() const { return port_; }
    // "http://HOST:PORT" once bound.
    std::string baseUrl() const;

    // Serves until stop() (from any thread).
    void run();
    // Whether run() has started serving; waits up to `seconds` for it.
    bool waitUntilRunning(double seconds) const;
    void stop();

    Log& log() { return log_; }
    Services& services() { return services_; }

  private:
    Server(ServerOptions options, const Router& router, std::unique_ptr<Store> store);
    void routes();
    void answerApi(const httplib::Request& request, httplib::Response& response,
                   const httplib::ContentReader& reader);
    void answerFile(const httplib::Request& request, httplib::Response& response);
    std::string baseUrlFor(const httplib::Request& request) const;

    ServerOptions options_;
    const Router& router_;
    Log log_;
    std::unique_ptr<Store> store_;
    Services services_;
    std::unique_ptr<httplib::Server> http_;
    std::string host_;
    int port_ = 0;
    // The store is used by one request at a time; a handler lets it go while it hashes a password
    // (Request::withoutStore).
    std::mutex storeMutex_;
};

}  // namespace devserver
