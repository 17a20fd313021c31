#include "LocalServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "devserver/Files.h"
#include "devserver/Store.h"
#include "platform/core/Files.h"
#include "support/ServerLog.h"

namespace devserver_test {

LocalServer::LocalServer(devserver::ConnectionLimits connections, devserver::Bounds bounds) {
    std::string error;
    server_ = devserver::Server::create({.dataDir = dataDir(),
                                         .logFile = temp_.path() / "server.log",
                                         .echo = false,
                                         .connections = connections,
                                         .clock = clock_,
                                         .passwordHashing = devserver::PasswordHashing::Fast,
                                         .qqTokenKey = kQQKey,
                                         .bounds = bounds},
                                        devserver::Router::builtIn(), error);
    if (!server_ || !server_->bind("127.0.0.1", 0)) {
        ADD_FAILURE() << "the server did not start: " << error;
        return;
    }
    thread_ = std::thread([this] { server_->run(); });
    EXPECT_TRUE(server_->waitUntilRunning(10));
    client_ = std::make_unique<httplib::Client>(server_->baseUrl());
    client_->set_read_timeout(10, 0);
}

LocalServer::~LocalServer() {
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

core::Json LocalServer::post(const std::string& script, const Fields& fields,
                             const std::string& fromAddress) {
    httplib::Params params(fields.begin(), fields.end());
    std::unique_ptr<httplib::Client> other;
    if (!fromAddress.empty()) {
        other = std::make_unique<httplib::Client>(server_->baseUrl());
        other->set_read_timeout(10, 0);
        other->set_socket_options([fromAddress](int socket) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            inet_pton(AF_INET, fromAddress.c_str(), &local.sin_addr);
            EXPECT_EQ(bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        });
    }
    const auto result = (other ? *other : *client_).Post("/tornivoApp/api/" + script, params);
    if (!result || result->status != 200) {
        return nullptr;
    }
    return core::parseJson(result->body).value_or(nullptr);
}

core::Json LocalServer::upload(const std::string& script, const Fields& fields,
                               const std::string& fileField, const std::string& fileBytes) {
    httplib::MultipartFormDataItems items;
    for (const auto& [name, value] : fields) {
        items.push_back({name, value, "", ""});
    }
    if (!fileField.empty()) {
        items.push_back({fileField, fileBytes, "png", "image/png"});
    }
    const auto result = client_->Post("/tornivoApp/api/" + script, items);
    if (!result || result->status != 200) {
        return nullptr;
    }
    return core::parseJson(result->body).value_or(nullptr);
}

httplib::Result LocalServer::get(const std::string& pathOrUrl) {
    const std::string base = server_->baseUrl();
    return client_->Get(pathOrUrl.starts_with(base) ? pathOrUrl.substr(base.size()) : pathOrUrl);
}

std::string LocalServer::lastSmsCode(const std::string& phone) const {
    const auto codes = testing_support::smsCodesInLog(
        core::readFile(temp_.path() / "server.log").value_or(""), phone);
    return codes.empty() ? std::string() : codes.back();
}

void LocalServer::verifyPhone(const std::string& phone, const std::string& fromAddress) {
    ASSERT_EQ(post("MessageCode.php", {{"type", "1"}, {"pNum", phone}}, fromAddress)["code"], 200);
    ASSERT_EQ(
        post("MessageCode.php", {{"type", "2"}, {"pNum", phone}, {"msgCode", lastSmsCode(phone)}},
             fromAddress)["code"],
        200);
}

core::Json LocalServer::registerUser(const std::string& phone, const std::string& name) {
    verifyPhone(phone);
    const auto reply = upload("Login.php",
                              {{"type", "1"},
                               {"uMark", phone},
                               {"uPsd", kPassword},
                               {"uName", name},
                               {"isuIds", "[\n  7,\n  2\n]"},
                               {"uJGCommonRegId", "push-" + phone},
                               {"uDeviceType", "1"}},
                              "uIcon", devserver::encodePng(2, 1, std::vector<uint8_t>(6, 200)));
    EXPECT_EQ(reply["code"], 200) << reply;
    return reply["data"];
}

core::Json LocalServer::signIn(const std::string& phone, const std::string& password) {
    const auto reply = post("Login.php", {{"type", "2"}, {"uMark", phone}, {"uPsd", password}});
    EXPECT_EQ(reply["code"], 200) << reply;
    return reply["data"];
}

sql::Database LocalServer::openData() const {
    sql::Database db(dataDir() / "devserver.db", {.create = false});
    EXPECT_TRUE(db.open());
    return db;
}

}  // namespace devserver_test
