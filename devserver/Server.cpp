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
#include "devserver/HttpServer.h"
#include "devserver/Pages.h"
#include "devserver/Request.h"
#include "devserver/Seed.h"
#include "platform/core/Files.h"

namespace devserver {

namespace {

// Uploads (avatars, post pictures, a video of a few minutes) with room for the form around them.
constexpr std::size_t kMaxRequestBytes = 64 * 1024 * 1024;
// Parts of one multipart request (a post has a few pictures and fields).
constexpr std::size_t kMaxFormParts = 1024;
// A stored file goes out in pieces of this size.
constexpr std::size_t kFileChunkBytes = 64 * 1024;
// Distinct ranges answered in one reply; a request for more gets the whole file.
constexpr std::size_t kMaxRanges = 16;
// About what each part of a multipart reply adds (its boundary and headers).
constexpr std::size_t kRangePartFraming = 128;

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

// Bounds the ranges asked for by the file's length and merges those that overlap or touch, in
// order: a last byte past the end becomes the end, a suffix longer than the file the whole file,
// and a range that cannot be satisfied (it starts past the end) is dropped. False when none is
// left. More than kMaxRanges distinct ranges, or parts that would take more than the file, are
// answered with the whole file. So a reply never holds more than the file, however many ranges
// are asked for (the library would send each as it comes, and announce a length past the end).
bool boundRanges(httplib::Ranges& ranges, std::size_t size) {
    if (ranges.empty()) {
        return true;
    }
    const auto length = static_cast<ssize_t>(size);
    httplib::Ranges bounded;
    for (const auto& [first, last] : ranges) {
        if (first < 0) {
            if (last > 0 && length > 0) {
                bounded.emplace_back(std::max<ssize_t>(length - last, 0), length - 1);
            }
        } else if (first < length && (last < 0 || last >= first)) {
            bounded.emplace_back(first, last < 0 ? length - 1 : std::min(last, length - 1));
        }
    }
    if (bounded.empty()) {
        return false;
    }
    std::sort(bounded.begin(), bounded.end());
    httplib::Ranges merged;
    for (const auto& range : bounded) {
        if (!merged.empty() && range.first <= merged.back().second + 1) {
            merged.back().second = std::max(merged.back().second, range.second);
        } else {
            merged.push_back(range);
        }
    }
    // Parts whose framing would make the reply larger than the file: the file instead.
    std::size_t answered = 0;
    for (const auto& [first, last] : merged) {
        answered += static_cast<std::size_t>(last - first + 1) +
                    (merged.size() > 1 ? kRangePartFraming : 0);
    }
    if (merged.size() > kMaxRanges || answered > size) {
        merged.clear();
    }
    ranges = std::move(merged);
    return true;
}

// The form of an API request: the query's fields, then the url-encoded body's or the multipart
// parts (text parts as fields, the others as files). Read here because the library refuses a
// url-encoded body past 8 KiB (a shared program is often longer); the server's payload limit
// still bounds every body. False when the body could not be read (the reply's status is set).
bool readForm(const httplib::Request& http, const httplib::ContentReader& reader,
              std::vector<std::pair<std::string, std::string>>& fields,
              std::vector<UploadedFile>& files) {
    fields.assign(http.params.begin(), http.params.end());
    if (http.is_multipart_form_data()) {
        std::vector<httplib::MultipartFormData> parts;
        const bool read = reader(
            [&parts](const httplib::MultipartFormData& part) {
                if (parts.size() >= kMaxFormParts) {
                    return false;
                }
                parts.push_back(part);
                return true;
            },
            [&parts](const char* data, std::size_t n) {
                parts.back().content.append(data, n);
                return true;
            });
        if (!read) {
            return false;
        }
        for (auto& part : parts) {
            if (part.filename.empty()) {
                fields.emplace_back(std::move(part.name), std::move(part.content));
            } else {
                files.push_back({std::move(part.name), std::move(part.filename),
                                 std::move(part.content_type), std::move(part.content)});
            }
        }
        return true;
    }
    std::string body;
    if (!reader([&body](const char* data, std::size_t n) {
            body.append(data, n);
            return true;
        })) {
        return false;
    }
    if (http.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded")) {
        httplib::Params params;
        httplib::detail::parse_query_text(body, params);
        fields.insert(fields.end(), params.begin(), params.end());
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
      services_{.store = *store_,
                .log = log_,
                .clock = options_.clock,
                .passwordHashing = options_.passwordHashing,
                .qqTokenKey = options_.qqTokenKey,
                .bounds = options_.bounds},
      http_(std::make_unique<HttpServer>(options_.connections)) {
    http_->set_payload_max_length(kMaxRequestBytes);
    http_->set_tcp_nodelay(true);
    routes();
}

Server::~Server() = default;

void Server::routes() {
    http_->Post(
        R"(/tornivoApp/api/([^/]*))",
        [this](const httplib::Request& request, httplib::Response& response,
               const httplib::ContentReader& reader) { answerApi(request, response, reader); });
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
                    log_.line("error: " + logged(e.what()));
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

void Server::answerApi(const httplib::Request& http, httplib::Response& response,
                       const httplib::ContentReader& reader) {
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<UploadedFile> files;
    if (!readForm(http, reader, fields, files)) {
        log_.line(logged(http.matches[1].str()) + ": the request's body was refused");
        return;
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
            log_.line("error: " + logged(e.what()));
            reply = Reply::fail();
        }
    }
    // A known operation's script is the protocol table's own name; any other goes as sent.
    const auto type = request.type();
    const bool known = type && router_.find(request.script(), *type);
    log_.line((known ? request.script() : logged(request.script())) + " type " +
              (type ? std::to_string(*type) : "?") + ": " + std::to_string(reply.code) +
              (known ? "" : " (no such operation)"));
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
