/*
 * Builds, sends and reads the app's HTTP requests to its server. prepare checks reachability and
 * the configured server, adds the stored access code, flattens the parameters into form fields and
 * may cover the window with an overlay. send sets the timeout, forbids redirects and asks for
 * decoded JSON, then gives the reply object, or null, to a finish callback before it removes the
 * overlay. The public post and upload methods wrap these two, let handleForcedSignOut take forced
 * sign-out replies before success, and may attach a send key whose callback runs once a usable
 * reply arrives. The reply helpers read "code" and "msg", and the server helpers turn the "server"
 * setting into a URL and refuse plain http unless it is loopback or allowed.
 */
#include "net/RequestHelper.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "net/SendKeys.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/ServiceSlot.h"
#include "platform/core/Settings.h"
#include "platform/core/Text.h"
#include "platform/core/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"
#include "store/EmptyText.h"
#include "store/Notifications.h"
#include "store/UserInfo.h"

namespace {

// send puts this list on every request it sends.
const std::vector<std::string> kAcceptedContentTypes = {"application/json", "text/json",
                                                        "text/javascript", "text/html"};

// One cover is shared by all requests, and setWindowCover replaces it. Until one is set it is
// empty, and showHUD then shows nothing.
RequestHelper::WindowCover& installedWindowCover() {
    static RequestHelper::WindowCover cover;
    return cover;
}

// What every request does before it is sent: the network check, the access code and the overlay.
struct Prepared {
    // One name/value pair per parameter, in the order items() yields them, each value turned to
    // text by valueText.
    net::FormFields fields;
    // Takes the overlay away again; empty when nothing covers the window.
    std::function<void()> uncover;
};

// How a request goes: a long upload its owner steers goes on in the background, whatever
// reachability says, and its cancellation ends it without a word.
struct Steered {
    // A steered request skips the reachability check, is marked background, and a cancelled result
    // reaches neither finish nor uncover.
    bool steered = false;
};

// On refusal this reports through failure, if there is one, and returns nullopt. Reachability is
// checked before the server, so an offline user hears kNoNetworkMessage. A server problem is
// reported with failureMessage, not the problem's text. The caller's parameters are changed in
// place: a non-object becomes an empty object, and a stored access code that is neither null nor
// empty overwrites "access_code".
std::optional<Prepared> prepare(core::Json& parameters, const RequestHelper::Failure& failure,
                                const char* failureMessage, bool showHUD, Steered how = {}) {
    if (!how.steered && !net::Reachability::shared().isReachable()) {
        if (failure) {
            failure(RequestHelper::kNoNetwork, RequestHelper::kNoNetworkMessage);
        }
        return std::nullopt;
    }
    if (RequestServerProblem()) {
        if (failure) {
            failure(RequestHelper::kConnectionError, failureMessage);
        }
        return std::nullopt;
    }
    if (!parameters.is_object()) {
        parameters = core::Json::object();
    }
    const core::Json code = core::UserDefaults::standard().objectForKey("accesscode");
    if (!isNullOrEmptyValue(code)) {
        parameters["access_code"] = code;
    }

    Prepared prepared;
    for (const auto& [name, value] : parameters.items()) {
        prepared.fields.emplace_back(name, core::valueText(value));
    }
    // The overlay needs both an installed cover and a window, the screen window before the key
    // window. Without either, uncover stays empty.
    if (showHUD && installedWindowCover()) {
        auto& application = ui::Application::shared();
        auto window = application.screenWindow();
        if (!window) {
            window = application.keyWindow();
        }
        if (window) {
            prepared.uncover = installedWindowCover()(*window);
        }
    }
    return prepared;
}

// Returns the id HttpClient gives the request.
net::HttpClient::RequestId send(net::Request request, double timeout, std::function<void()> uncover,
                                std::function<void(const core::Json* reply)> finish,
                                Steered how = {}) {
    request.timeout = timeout;
    // The form carries the access code: it goes to the server it was meant for or nowhere.
    request.redirects = net::Redirects::None;
    request.background = how.steered;
    RequestHelper::shareInstance().showNetworkActivityIndicator(true);
    request.acceptedContentTypes = kAcceptedContentTypes;
    request.decodeJson = true;
    return net::HttpClient::shared().send(
        std::move(request),
        [uncover = std::move(uncover), finish = std::move(finish), how](net::Result result) {
            // Steered requests come from prepare with showHUD false, so no overlay is left
            // standing here.
            if (how.steered && result.failure == net::Failure::Cancelled) {
                return;  // its owner cancelled it, and carries on from there
            }
            // Every reply is an object with "code"; other JSON is as unusable as no JSON.
            const bool usable = result.ok() && result.response.json.is_object();
            // finish runs before uncover, so success and failure callbacks run while the overlay
            // is still up.
            finish(usable ? &result.response.json : nullptr);
            if (uncover) {
                uncover();
            }
        });
}

#ifndef NDEBUG
// Holds a raw form to its entry: a debug build stops at a difference.
void expectOperationForm(const protocol::Operation& operation,
                         const std::vector<std::string>& fields,
                         const std::vector<std::string>& files) {
    // Any difference between the operation's fields and files and the given names prints a message
    // and aborts. Release builds skip the check.
    if (const auto problem = protocol::formProblem(operation, fields, files)) {
        std::fprintf(stderr, "tornivo: %s\n", problem->c_str());
        std::abort();
    }
}
#endif

// Writes the operation's "type" into the fields. A form that is not the operation's own is a
// programming error: a debug build names it and stops.
void typeForm(const protocol::Operation& operation, core::Json& parameters,
              [[maybe_unused]] const std::vector<std::string>& files = {}) {
    if (!parameters.is_object()) {
        parameters = core::Json::object();
    }
#ifndef NDEBUG
    // Names are collected before "type" and "access_code" are written, so the check sees only the
    // caller's own fields.
    std::vector<std::string> names;
    for (const auto& [name, value] : parameters.items()) {
        names.push_back(name);
    }
    expectOperationForm(operation, names, files);
#endif
    parameters[std::string(protocol::kTypeField)] = operation.type;
}

}  // namespace

// Returns false, leaving the reply to the caller, for any code other than kForcedSignOutCode.
// Returns true otherwise, and callers then skip success.
bool RequestHelper::handleForcedSignOut(const core::Json& reply) {
    if (replyCode(reply) != kForcedSignOutCode) {
        return false;
    }
    // The requests a screen had out come back refused together: one alert tells it, and the user
    // is signed out once.
    const bool signedIn = UserInfo::shareInstance().checkLogin();
    if (signedIn) {
        // First, while the screens holding unsent work are still there.
        core::NotificationCenter::defaultCenter().post(notifications::kForcedSignOut);
    }
    // An alert with the same title already on screen stands for this one, so replies arriving
    // together show one alert.
    const auto shown = ui::Application::shared().alerts();
    if (std::none_of(shown.begin(), shown.end(),
                     [](const auto& alert) { return alert->title() == kForcedSignOutMessage; })) {
        auto alert = ui::make<ui::AlertController>(kForcedSignOutMessage, std::nullopt);
        alert->addAction(ui::AlertAction::make("确定"));
        ui::Application::shared().presentAlert(alert, true, {});
    }
    // Sign-out comes last, after the notification and the alert.
    if (signedIn) {
        UserInfo::shareInstance().userLoginOut();
    }
    return true;
}

// 0 stands both for a non-object reply and for a missing "code".
long long replyCode(const core::Json& reply) {
    if (!reply.is_object()) {
        return 0;
    }
    const auto code = reply.find("code");
    return code == reply.end() ? 0 : core::integerValue(*code);
}

// Only a JSON integer equal to kReplySuccess or the exact text "200" count. A float 200.0 or the
// text " 200" do not.
bool replySucceeded(const core::Json& reply) {
    if (!reply.is_object()) {
        return false;
    }
    const auto code = reply.find("code");
    if (code == reply.end()) {
        return false;
    }
    if (code->is_number_integer() || code->is_number_unsigned()) {
        return code->get<long long>() == kReplySuccess;
    }
    return code->is_string() && code->get_ref<const std::string&>() == "200";
}

namespace {

// A reply's "code" as the server sends it: a whole number, or its decimal text.
std::optional<long long> statusCode(const core::Json& reply) {
    const auto it = reply.find("code");
    if (it == reply.end()) {
        return std::nullopt;
    }
    if (it->is_number()) {
        return core::wholeNumber(*it);
    }
    if (it->is_string()) {
        const auto& text = it->get_ref<const std::string&>();
        try {
            size_t used = 0;
            const long long value = std::stoll(text, &used);
            return used == text.size() ? std::optional(value) : std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

// Needs a readable code, as a number or as text, and a string "msg". Only the listed code/msg
// pairs get a message. Any other pair, or any missing part, gives nullopt.
std::optional<std::string> replyFailureMessage(const core::Json& reply) {
    if (!reply.is_object()) {
        return std::nullopt;
    }
    const auto code = statusCode(reply);
    const auto msg = reply.find("msg");
    if (!code || msg == reply.end() || !msg->is_string()) {
        return std::nullopt;
    }
    const auto& text = msg->get_ref<const std::string&>();
    if (*code == -1 && text == "ALREADY EXIST") {
        return "该手机号已经注册";
    }
    if (*code == -1 && text == "NOT EXIST") {
        return "该手机号还没有注册";
    }
    if (*code == 500 && text == "FAIL") {
        return kRefusedMessage;
    }
    if (*code == 500 && text == kTooManyTries) {
        return tooManyTriesMessage(reply);
    }
    if (*code == 500 && text == kQuotaExceeded) {
        return "存储空间已用完,请删除部分上传后再试";
    }
    return std::nullopt;
}

// Whole minutes are rounded up, with at least 1. retryAfter 61 gives 1 + 1 = 2 minutes, 120 gives
// 2, and a missing value gives 0 seconds and so 1 minute.
std::string tooManyTriesMessage(const core::Json& reply) {
    long long seconds = 0;
    if (const auto data = reply.find("data"); data != reply.end() && data->is_object()) {
        if (const auto wait = data->find("retryAfter"); wait != data->end()) {
            seconds = core::wholeNumber(*wait).value_or(0);
        }
    }
    const long long minutes = std::max(1LL, seconds / 60 + (seconds % 60 > 0 ? 1 : 0));
    return "尝试次数过多,请" + std::to_string(minutes) + "分钟后再试";
}

int RequestHelper::failureCode(const core::Json& reply) {
    // The clamp keeps a large code from wrapping: 3000000000 becomes INT_MAX.
    return static_cast<int>(std::clamp<long long>(replyCode(reply), INT_MIN, INT_MAX));
}

std::string RequestServerAddress() {
    const std::string stored = core::Settings::shared().get("server");
    std::string_view setting = core::trimmed(stored);
    while (!setting.empty() && setting.back() == '/') {
        setting.remove_suffix(1);
    }
    if (setting.empty()) {
        return RequestHelper::kDefaultServer;
    }
    std::string address(setting);
    if (address.find("://") == std::string::npos) {
        address.insert(0, "http://");
    }
    return address;
}

// kApiPath and the endpoint are appended as they are, with no separator added between them.
std::string RequestBaseUrl() {
    return RequestServerAddress() + RequestHelper::kApiPath;
}

std::string ServerWebPage(std::string_view page) {
    return RequestServerAddress().append("/").append(page);
}

namespace {

// Only A to Z change. Every other byte, non-ASCII ones included, is kept.
std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return lower;
}

// Whether the host of an address ("scheme://[user@]host[:port][/...]") is this machine.
bool isLoopback(std::string_view address) {
    std::string_view authority = address.substr(address.find("://") + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    if (authority.starts_with('[')) {
        const std::string inside(authority.substr(1, authority.find(']') - 1));
        in6_addr v6{};
        return inet_pton(AF_INET6, inside.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
    }
    const std::string host = lowerAscii(authority.substr(0, authority.find(':')));
    if (host == "localhost" || host == "localhost.") {
        return true;
    }
    in_addr v4{};
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

}  // namespace

std::optional<std::string> RequestServerProblem() {
    const std::string address = RequestServerAddress();
    const std::string scheme = lowerAscii(address.substr(0, address.find("://")));
    if (scheme == "https") {
        return std::nullopt;
    }
    if (scheme != "http") {
        return "the server " + address + " is not an http or https address";
    }
    if (isLoopback(address)) {
        return std::nullopt;
    }
    const std::string allow =
        lowerAscii(core::trimmed(core::Settings::shared().get("allowInsecureHttp")));
    if (allow == "1" || allow == "true") {
        return std::nullopt;
    }
    return "the server " + address +
           " is plain http, which would send the access code in the clear: use https://, or set "
           "allowInsecureHttp to 1";
}

// Created on first use and kept in the service slot named "RequestHelper".
RequestHelper& RequestHelper::shareInstance() {
    return core::serviceSlot<RequestHelper>.get(
        "RequestHelper", [] { return std::shared_ptr<RequestHelper>(new RequestHelper()); });
}

void RequestHelper::setWindowCover(WindowCover cover) {
    installedWindowCover() = std::move(cover);
}

std::string RequestHelper::returnRequestUrl(std::string_view endpoint) const {
    return RequestBaseUrl().append(endpoint);
}

void RequestHelper::showNetworkActivityIndicator(bool show) {
    net::NetworkActivityIndicator::shared().setEnabled(show);
}

// sendKeys_ is shared so that carryKey's callbacks can hold it weakly.
RequestHelper::RequestHelper() : sendKeys_(std::make_shared<SendKeys>()) {}

// Empty content adds no header and returns an empty callback. Otherwise the request carries the
// key for this content. The callback reports it answered only while the keys still exist, and
// callers run it only when a usable reply came back.
std::function<void()> RequestHelper::carryKey(net::Request& request, const std::string& content) {
    if (content.empty()) {
        return {};
    }
    request.headers.emplace_back(protocol::kSendKeyHeader, sendKeys_->keyFor(content));
    return [keys = std::weak_ptr(sendKeys_), content] {
        if (const auto kept = keys.lock()) {
            kept->answered(content);
        }
    };
}

void RequestHelper::postUrl(std::string_view endpoint, core::Json& requestParameters,
                            Success success, Failure failure, bool showHUD, bool keyed) {
    // On refusal prepare has already called failure, so nothing more is done here.
    auto prepared = prepare(requestParameters, failure, kPostFailureMessage, showHUD);
    if (!prepared) {
        return;
    }
    auto request = net::Request::formPost(returnRequestUrl(endpoint), prepared->fields);
    // The keyed content comes from the endpoint and form fields, with no file parts.
    auto answered =
        carryKey(request, keyed ? SendKeys::contentOf(endpoint, prepared->fields, {}) : "");
    send(std::move(request), kPostTimeoutSeconds, std::move(prepared->uncover),
         [success = std::move(success), failure = std::move(failure),
          answered = std::move(answered)](const core::Json* reply) {
             // answered runs before success, and also for forced sign-out replies, since the
             // server did reply.
             if (reply && answered) {
                 answered();
             }
             if (!reply) {
                 if (failure) {
                     failure(kConnectionError, kPostFailureMessage);
                 }
                 return;
             }
             if (!handleForcedSignOut(*reply) && success) {
                 success(*reply);
             }
         });
}

void RequestHelper::uploadFilesUrl(std::string_view endpoint, std::string_view fileName,
                                   core::Json& requestParameters, std::vector<UploadFile> files,
                                   Success uploadSuccess, Failure failure, bool showHUD,
                                   bool keyed) {
    auto prepared = prepare(requestParameters, failure, kUploadFailureMessage, showHUD);
    if (!prepared) {
        return;
    }
    std::vector<net::FilePart> parts;
    parts.reserve(files.size());
    // Each file becomes a part named fileName. A TypedFile keeps its own file name and type.
    // Images and raw bytes both go as "png" with type image/png, and a null image sends an empty
    // part.
    for (auto& file : files) {
        if (auto* typed = std::get_if<TypedFile>(&file)) {
            parts.push_back({std::string(fileName), std::move(typed->fileName),
                             std::move(typed->contentType), std::move(typed->bytes)});
            continue;
        }
        std::string bytes;
        if (auto* image = std::get_if<std::shared_ptr<ui::Image>>(&file)) {
            if (*image) {
                const auto png = (*image)->pngData();
                bytes.assign(png.begin(), png.end());
            }
        } else {
            auto& data = std::get<std::vector<std::uint8_t>>(file);
            bytes.assign(data.begin(), data.end());
            // The caller's byte vector is emptied once copied.
            data = {};
        }
        parts.push_back({std::string(fileName), "png", "image/png", std::move(bytes)});
    }
    // Computed before the fields and parts are moved into the body, which leaves them empty.
    const std::string content =
        keyed ? SendKeys::contentOf(endpoint, prepared->fields, parts) : std::string();
    auto request = net::Request::multipartPost(
        returnRequestUrl(endpoint),
        net::MultipartBody(std::move(prepared->fields), std::move(parts)));
    auto answered = carryKey(request, content);
    send(std::move(request), kUploadTimeoutSeconds, std::move(prepared->uncover),
         [success = std::move(uploadSuccess), failure = std::move(failure),
          answered = std::move(answered)](const core::Json* reply) {
             if (reply && answered) {
                 answered();
             }
             if (!reply) {
                 if (failure) {
                     failure(kConnectionError, kUploadFailureMessage);
                 }
             } else if (!handleForcedSignOut(*reply) && success) {
                 success(*reply);
             }
         });
}

// Returns 0 when prepare refuses, after failure has run. Otherwise it returns the id its owner
// uses to cancel. The request gets no send key and no overlay. A forced sign-out calls signedOut
// instead of success.
net::HttpClient::RequestId RequestHelper::longUpload(const protocol::Operation& operation,
                                                     core::Json requestParameters,
                                                     std::vector<net::FilePart> parts,
                                                     double timeoutSeconds, Success success,
                                                     Failure failure,
                                                     std::function<void()> signedOut) {
    std::vector<std::string> fileNames;
    for (const auto& part : parts) {
        fileNames.push_back(part.name);
    }
    // The form is checked against the part names, so each part must be one of the operation's
    // files.
    typeForm(operation, requestParameters, fileNames);
    auto prepared =
        prepare(requestParameters, failure, kUploadFailureMessage, false, {.steered = true});
    if (!prepared) {
        return 0;
    }
    return send(net::Request::multipartPost(
                    returnRequestUrl(operation.script),
                    net::MultipartBody(std::move(prepared->fields), std::move(parts))),
                timeoutSeconds, std::move(prepared->uncover),
                [success = std::move(success), failure = std::move(failure),
                 signedOut = std::move(signedOut)](const core::Json* reply) {
                    if (!reply) {
                        if (failure) {
                            failure(kConnectionError, kUploadFailureMessage);
                        }
                    } else if (handleForcedSignOut(*reply)) {
                        if (signedOut) {
                            signedOut();
                        }
                    } else if (success) {
                        success(*reply);
                    }
                },
                {.steered = true});
}

// The signed-in user's ID as UserInfo reports it.
std::string RequestHelper::callerId() {
    return UserInfo::shareInstance().uID();
}

void RequestHelper::postUrl(const protocol::Operation& operation, core::Json& requestParameters,
                            Success success, Failure failure, bool showHUD) {
    // "type" is written before posting. Only operations that create something get a send key.
    typeForm(operation, requestParameters);
    postUrl(operation.script, requestParameters, std::move(success), std::move(failure), showHUD,
            operation.creates);
}

void RequestHelper::uploadFilesUrl(const protocol::Operation& operation, std::string_view fileName,
                                   core::Json& requestParameters, std::vector<UploadFile> files,
                                   Success uploadSuccess, Failure failure, bool showHUD) {
    // The form is checked as having a single file field, fileName, however many files are sent.
    typeForm(operation, requestParameters, {std::string(fileName)});
    uploadFilesUrl(operation.script, fileName, requestParameters, std::move(files),
                   std::move(uploadSuccess), std::move(failure), showHUD, operation.creates);
}
