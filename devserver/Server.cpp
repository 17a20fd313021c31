#include "devserver/Server.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "devserver/Files.h"
#include "devserver/Pages.h"
#include "devserver/Request.h"
#include "devserver/Seed.h"
#include "platform/core/Files.h"

namespace devserver {

namespace {

// Uploads (avatars, post pictures, a video of a few minutes) with room for the form around them.
constexpr std::size_t kMaxRequestBytes = 64 * 1024 * 1024;
// A stored file goes out in pieces of this size.
constexpr std::size_t kFileChunkBytes = 64 * 1024;

std::string page(const char* title, const char* body) {
    return std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + title +
           "</title></head><body><h1>" + title + "</h1>" + body + "</body></html>";
}

const char* contentTypeOf(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    if (extension == ".png") {
        return "image/png";
    }
    if (extension == ".jpg") {
        return "image/jpeg";
    }
    if (extension == ".mp4") {
        return "video/mp4";
    }
    if (extension == ".html") {
        return "text/html; charset=utf-8";
    }
    return "application/octet-stream";
}

// Bounds the ranges asked for by the file's length: a last byte past the end becomes the end, a
// suffix longer than the file the whole file. False when one cannot be satisfied (it starts past
// the end, or ends before it starts). The library applies ranges as they come and would announce
// a length past the end.
bool boundRanges(httplib::Ranges& ranges, std::size_t size) {
    const auto length = static_cast<ssize_t>(size);
    for (auto& [first, last] : ranges) {
        if (first < 0) {
            if (last <= 0) {
                return false;
            }
            last = std::min(last, length);
        } else {
            if (first >= length || (last >= 0 && last < first)) {
                return false;
            }
            if (last >= length) {
                last = length - 1;
            }
        }
    }
    return true;
}

bool isHostHeader(const std::string& host) {
    if (host.empty() || host.size() > 255) {
        return false;
    }
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' || c == '[' ||
                        c == ']';
        if (!ok) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<Server> Server::create(ServerOptions options, const Router& router,
                                       std::string& error) {
    auto store = Store::open(options.dataDir, error);
    if (!store) {
        return nullptr;
    }
    std::unique_ptr<Server> server(new Server(std::move(options), router, std::move(store)));
    if (!server->log_.ok()) {
        error = "cannot write the log " + server->options_.logFile.string();
        return nullptr;
    }
    if (!runSeeds(server->services_, error)) {
        return nullptr;
    }
    return server;
}

Server::Server(ServerOptions options, const Router& router, std::unique_ptr<Store> store)
    : options_(std::move(options)),
      router_(router),
      log_(options_.logFile, options_.echo ? stdout : nullptr),
      store_(std::move(store)),
      services_{*store_, log_, options_.clock, options_.passwordHashing, options_.qqTokenKey},
      http_(std::make_unique<httplib::Server>()) {
    http_->set_payload_max_length(kMaxRequestBytes);
    http_->set_tcp_nodelay(true);
    routes();
}

Server::~Server() = default;

void Server::routes() {
    http_->Post(R"(/tornivoApp/api/([^/]*))",
                [this](const httplib::Request& request, httplib::Response& response) {
                    answerApi(request, response);
                });
    http_->Get("/ds/123/zcsm.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(page("用户协议",
                                  "<p>欢迎使用 Tornivo。注册即表示你同意遵守社区规范：分享真实的"
                                  "加工经验，尊重他人的作品与意见，不发布违法或侵权的内容。</p>"),
                             "text/html; charset=utf-8");
    });
    http_->Get("/ds/123/cjwt.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            page("常见问题",
                 "<h2>收不到验证码?</h2><p>请确认手机号填写正确，60秒后可重新获取。"
                 "</p><h2>生成的程序保存在哪里?</h2><p>程序文件保存在应用的文稿"
                 "目录 MACROCODE 中，可在程序查看页复制或分享。</p>"),
            "text/html; charset=utf-8");
    });
    // The pages of the scripts and seeds (a shared program, the demo shop).
    for (const Page& page : registeredPages()) {
        http_->Get(page.pattern, [this, handler = page.handler](const httplib::Request& request,
                                                                httplib::Response& response) {
            PageReply reply;
            {
                std::lock_guard lock(storeMutex_);
                try {
                    reply = handler(services_, request.matches.size() > 1 ? request.matches[1].str()
                                                                          : std::string());
                } catch (const std::exception& e) {
                    log_.line(std::string("error: ") + e.what());
                    reply = {500, "text/plain; charset=utf-8", "error"};
                }
            }
            response.status = reply.status;
            response.set_content(reply.body, reply.contentType);
        });
    }
    http_->Get(R"(/files/(.+))",
               [this](const httplib::Request& request, httplib::Response& response) {
                   answerFile(request, response);
               });
}

void Server::answerApi(const httplib::Request& http, httplib::Response& response) {
    std::vector<std::pair<std::string, std::string>> fields(http.params.begin(), http.params.end());
    std::vector<UploadedFile> files;
    for (const auto& [name, part] : http.files) {
        if (part.filename.empty()) {
            fields.emplace_back(name, part.content);
        } else {
            files.push_back({name, part.filename, part.content_type, part.content});
        }
    }
    Request request(http.matches[1].str(), std::move(fields), std::move(files), services_,
                    baseUrlFor(http), http.remote_addr);

    Reply reply;
    {
        std::unique_lock lock(storeMutex_);
        request.setStoreLock(&lock);
        try {
            reply = router_.dispatch(request);
        } catch (const std::exception& e) {
            log_.line(std::string("error: ") + e.what());
            reply = Reply::fail();
        }
    }
    const auto type = request.type();
    const bool known = type && router_.find(request.script(), *type);
    log_.line(request.script() + " type " + (type ? std::to_string(*type) : "?") + ": " +
              std::to_string(reply.code) + (known ? "" : " (no such operation)"));
    response.set_content(core::toCompactJson(reply.toJson()), "application/json");
}

void Server::answerFile(const httplib::Request& request, httplib::Response& response) {
    const auto path = storedPath(*store_, request.matches[1].str());
    const int fd = path ? ::open(path->c_str(), O_RDONLY | O_CLOEXEC) : -1;
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0) {
            ::close(fd);
        }
        response.status = 404;
        return;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    // The request is the server's own object, handed to handlers as const.
    if (!boundRanges(const_cast<httplib::Request&>(request).ranges, size)) {
        ::close(fd);
        response.status = 416;
        response.set_header("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    if (size == 0) {
        ::close(fd);
        response.set_content("", contentTypeOf(*path));
        return;
    }
    // Read from the file as the reply goes out: a large movie is never held in memory whole.
    // The library answers a Range header from the provider with 206 and Content-Range.
    const std::shared_ptr<int> file(new int(fd), [](int* owned) {
        ::close(*owned);
        delete owned;
    });
    // At a limited rate, the pieces are a tenth of a second's worth.
    const std::size_t rate = options_.fileBytesPerSecond;
    const std::size_t piece =
        rate == 0 ? kFileChunkBytes : std::clamp<std::size_t>(rate / 10, 1, kFileChunkBytes);
    response.set_content_provider(
        size, contentTypeOf(*path),
        [file, piece, rate](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            char buffer[kFileChunkBytes];
            const ssize_t n =
                ::pread(*file, buffer, std::min(length, piece), static_cast<off_t>(offset));
            if (n <= 0 || !sink.write(buffer, static_cast<std::size_t>(n))) {
                return false;
            }
            if (rate > 0) {
                std::this_thread::sleep_for(std::chrono::duration<double>(
                    static_cast<double>(n) / static_cast<double>(rate)));
            }
            return true;
        });
}

std::string Server::baseUrlFor(const httplib::Request& request) const {
    if (host_ == "0.0.0.0" || host_ == "::") {
        const std::string host = request.get_header_value("Host");
        if (isHostHeader(host)) {
            return "http://" + host;
        }
    }
    return baseUrl();
}

bool Server::bind(const std::string& host, int port) {
    if (port == 0) {
        port_ = http_->bind_to_any_port(host);
    } else if (http_->bind_to_port(host, port)) {
        port_ = port;
    } else {
        port_ = -1;
    }
    host_ = host;
    return port_ > 0;
}

std::string Server::baseUrl() const {
    const bool ipv6 = host_.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

void Server::run() {
    http_->listen_after_bind();
}

bool Server::waitUntilRunning(double seconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!http_->is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void Server::stop() {
    http_->stop();
}

}  // namespace devserver
