// tornivo-devserver: a local server that answers the app's API for development and demos.
// It speaks the app's framing (form posts to /tornivoApp/api/<script>, a "type" field, replies
// {"code", "msg", "data"}) and serves the fixed pages under /ds/123/. Operations it does not know
// yet answer code 200 with empty data, so every screen can be driven against it.
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/Json.h"

namespace {

httplib::Server* running = nullptr;

void stop(int) {
    if (running) {
        running->stop();
    }
}

core::Json reply(int code, const char* msg, core::Json data) {
    return {{"code", code}, {"msg", msg}, {"data", std::move(data)}};
}

std::string page(const char* title, const char* body) {
    return std::string("<html><head><meta charset=\"utf-8\"><title>") + title +
           "</title></head><body><h1>" + title + "</h1><p>" + body + "</p></body></html>";
}

}  // namespace

int main(int argc, char** argv) {
    int port = 8080;
    std::string host = "127.0.0.1";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--port") {
            port = std::atoi(argv[i + 1]);
        } else if (flag == "--host") {
            host = argv[i + 1];
        } else {
            std::fprintf(stderr, "usage: tornivo-devserver [--host ADDR] [--port N]\n");
            return 2;
        }
    }

    httplib::Server server;
    server.Post(R"(/tornivoApp/api/([A-Za-z]+\.php)?)", [](const httplib::Request& request,
                                                           httplib::Response& response) {
        const std::string script = request.matches.size() > 1 ? request.matches[1].str() : "";
        const std::string type = request.has_param("type") ? request.get_param_value("type") : "";
        std::printf("%s type %s\n", script.empty() ? "(feedback)" : script.c_str(),
                    type.empty() ? "-" : type.c_str());
        std::fflush(stdout);
        response.set_content(core::toCompactJson(reply(200, "OK", core::Json::object())),
                             "application/json");
    });
    server.Get("/ds/123/zcsm.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(page("用户协议", "Tornivo 用户协议。"), "text/html; charset=utf-8");
    });
    server.Get("/ds/123/cjwt.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(page("常见问题", "Tornivo 常见问题。"), "text/html; charset=utf-8");
    });

    running = &server;
    std::signal(SIGINT, stop);
    std::signal(SIGTERM, stop);
    if (!server.bind_to_port(host, port)) {
        std::fprintf(stderr, "tornivo-devserver: cannot listen on %s:%d\n", host.c_str(), port);
        return 1;
    }
    std::printf("tornivo-devserver listening on http://%s:%d\n", host.c_str(), port);
    std::fflush(stdout);
    server.listen_after_bind();
    return 0;
}
