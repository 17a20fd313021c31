#pragma once

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <regex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "devserver/ConnectionLimits.h"
#include "devserver/HashPool.h"
#include "devserver/HttpServer.h"
#include "devserver/Log.h"
#include "devserver/Pages.h"
#include "devserver/Router.h"
#include "devserver/Services.h"
#include "devserver/Store.h"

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
    // Where it listens; port 0 takes any free port.
    std::string host = "127.0.0.1";
    int port = 0;
};

// The HTTP side: form posts to /tornivoApp/api/SCRIPT go through the router, side by side; GETs
// are answered by the registered pages (Pages.h) and, under /files/, with the stored files.
class Server {
  public:
    // Takes the data folder for itself, opens it, listens, tidies what a killed server left and
    // runs the seeds the data has not had yet; requests wait for that. Nothing and `error` set on
    // a failure: a data folder that another server holds is named, and then nothing in it was
    // touched; a port that another program holds is named, and then nothing in the data was
    // touched but its schema.
    static std::unique_ptr<Server> create(ServerOptions options, const Router& router,
                                          std::string& error);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int port() const { return port_; }
    // "http://HOST:PORT" once bound.
    std::string baseUrl() const;

    // Waits until stop() (from any thread).
    void run();
    // Whether it serves; waits up to `seconds` for it.
    bool waitUntilRunning(double seconds) const;
    // Lets the running requests finish, closes every connection and lets the data folder go.
    void stop();
    // The connections open now.
    unsigned openConnections() const { return http_->connections(); }

    Log& log() { return log_; }
    Services& services() { return services_; }

  private:
    Server(ServerOptions options, const Router& router, std::unique_ptr<Store> store, int dataLock);
    // Where uploads are written while their requests last: a folder of this process's own.
    std::filesystem::path incomingDir() const;
    HttpReply answer(HttpRequest& request);
    // Whether a request is answered on its connection's thread (a stored file, a page that runs at
    // once).
    bool answersAtOnce(const HttpRequest& request) const;
    // The file parts a request may keep (Router::fileFields).
    std::vector<std::string> fileFields(const HttpRequest& request);
    HttpReply answerApi(HttpRequest& http, const std::string& script);
    HttpReply answerPage(const Page& page, const std::string& captured);
    HttpReply answerFile(const HttpRequest& request, const std::string& stored);
    std::string baseUrlFor(const HttpRequest& request) const;

    ServerOptions options_;
    const Router& router_;
    // The data folder's lock, held until the server stops: one server per data folder.
    int dataLock_;
    Log log_;
    std::unique_ptr<Store> store_;
    Services services_;
    // The registered pages with their patterns compiled.
    std::vector<std::pair<std::regex, const Page*>> pages_;
    // Destroyed after the connections' server, whose handlers wait on it.
    HashPool hashing_;
    std::unique_ptr<HttpServer> http_;
    int port_ = 0;
    // Held shared by every request and alone by the start while it tidies and seeds the data, so
    // that requests wait for that. Requests do not wait for each other: each worker has its own
    // connection to the data (Store).
    std::shared_mutex ready_;
    std::mutex stateMutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
};

}  // namespace devserver
