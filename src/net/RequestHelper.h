#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/Json.h"
#include "platform/net/HttpClient.h"
#include "protocol/Operations.h"
#include "protocol/Replies.h"
#include "protocol/Requests.h"

namespace ui {
class Image;
class Window;
}  // namespace ui

class SendKeys;

// The "code" of a reply as the screens test it (integerValue: 0 when there is none).
long long replyCode(const core::Json& reply);
// The "code" of a reply that succeeded.
inline constexpr long long kReplySuccess = 200;
// Whether a reply succeeded: its "code" is 200, as a whole number or as its decimal text.
bool replySucceeded(const core::Json& reply);
// The text a person is shown for a reply that did not succeed: "code" -1 with "msg" "ALREADY
// EXIST" is "该手机号已经注册", -1 with "NOT EXIST" "该手机号还没有注册", 500 with "FAIL"
// kRefusedMessage, 500 with kTooManyTries the wait (tooManyTriesMessage) and 500 with
// kQuotaExceeded "存储空间已用完,请删除部分上传后再试" ("code" a whole number or its decimal
// text); nothing for any other reply.
std::optional<std::string> replyFailureMessage(const core::Json& reply);
inline constexpr const char* kRefusedMessage = "请求参数不正确";
// The "msg" of a refusal ("code" 500) while the client waits after too many wrong tries; its
// "data" holds the wait in whole seconds as "retryAfter".
inline constexpr const char* kTooManyTries = "TOO MANY TRIES";
// "尝试次数过多,请N分钟后再试": such a refusal's wait in minutes, rounded up, at least one.
std::string tooManyTriesMessage(const core::Json& reply);
// The "msg" of a refusal ("code" 500) of an upload or a shared program past the user's storage
// quota.
inline constexpr const char* kQuotaExceeded = "QUOTA EXCEEDED";

// The server's address (scheme, host and port) from the setting "server" (TORNIVO_SERVER, the
// host's --server), without a trailing "/"; "http://" is put in front of an address without a
// scheme. Without the setting: the local development server, RequestHelper::kDefaultServer.
std::string RequestServerAddress();
// The server address + "/tornivoApp/api/": the base every endpoint is appended to.
std::string RequestBaseUrl();
// Why requests may not go to the server address, or nothing. Plain http carries the access code
// in the clear: it is taken only for this machine (localhost, 127.0.0.0/8, [::1]) unless the
// setting "allowInsecureHttp" is "1" or "true". Schemes other than http and https are refused.
std::optional<std::string> RequestServerProblem();

// The fixed pages on the server's host, shown in the web screen: the user agreement (title
// "用户协议") and the frequently asked questions ("常见问题").
inline constexpr const char* kUserAgreementPage = "ds/123/zcsm.html";
inline constexpr const char* kQuestionsPage = "ds/123/cjwt.html";
// The address of such a page: the server address, "/" and the page.
std::string ServerWebPage(std::string_view page);

// The one request layer: every form post and upload to the server goes through it, as an
// operation of the protocol table with its record (protocol::Request<entry>). It fills in the
// caller's field (the signed-in user), the entry's "type" and the stored access code, checks the
// network, optionally covers the window with a LodingHUD, posts, and reads the reply at the door
// into the entry's record (protocol::Reply<entry>), calling back on the main thread. What it keeps
// between requests is the keys of the sends that create (SendKeys): a send of an operation whose
// repeat would store something again carries a key, the same for its retry after a lost reply. It
// cannot cancel a request but the long uploads it hands out (the video's, which the server finds
// again by its movie, carries no key). A redirect is not followed (the form carries the access
// code): it fails as an unusable reply does. Main thread only.
//
// Each field is sent as its text (a number as its decimal text), the fields in the order of
// their names.
//
// The overlay (base's LodingHUD, which the app installs at launch through setWindowCover) goes on
// the application's main window: ui::Application's screenWindow() (the front-most window with a
// root screen, which is the window the application delegate shows; a popup's own window has no
// root screen), else its key window. With no window shown, no overlay.
class RequestHelper {
  public:
    // Takes the whole decoded reply, a JSON object; the caller tests its "code".
    using Success = std::function<void(const core::Json& reply)>;
    // The one shape of every failure a screen receives: a code (kNoNetwork, kConnectionError, or a
    // refused reply's "code") and the text a person is shown ("" for none).
    using Failure = std::function<void(int code, const std::string& message)>;
    // A file of another kind than a picture, sent unchanged under its own file name and type.
    struct TypedFile {
        std::string fileName;     // "program.txt"
        std::string contentType;  // "text/plain; charset=utf-8"
        std::string bytes;
    };
    // An upload's file: a picture, sent as PNG, bytes already encoded as PNG, sent unchanged, or
    // a file of its own type.
    using UploadFile =
        std::variant<std::shared_ptr<ui::Image>, std::vector<std::uint8_t>, TypedFile>;

    static constexpr const char* kDefaultServer = "http://127.0.0.1:8080";
    static constexpr const char* kApiPath = "/tornivoApp/api/";

    static constexpr int kNoNetwork = -2;
    static constexpr const char* kNoNetworkMessage = "没有网络!";
    static constexpr int kConnectionError = -99999;
    static constexpr const char* kPostFailureMessage = "网络连接错误!";
    static constexpr const char* kUploadFailureMessage = "连接错误!";
    // A reply "code" that signs the user out.
    static constexpr long long kForcedSignOutCode = 501;
    static constexpr const char* kForcedSignOutMessage = "你的账号在别处登录,你已经被迫下线";

    static constexpr double kPostTimeoutSeconds = 15;
    // A stalled upload must not leave the overlay blocking the window for ever; a whole upload of
    // a few pictures gets far longer than a form post.
    static constexpr double kUploadTimeoutSeconds = 120;

    // The current app context's request layer, made on first use.
    static RequestHelper& shareInstance();

    // Covers the window while a request that asks for it (showHUD) runs, and returns what takes
    // the cover away: that runs once, when the request has called back. Installed at launch by
    // the layer that owns the overlay; with none installed, nothing covers the window.
    using WindowCover = std::function<std::function<void()>(ui::Window& window)>;
    static void setWindowCover(WindowCover cover);

    // The layer's answer to a reply whose "code" is 501 (the account signed in elsewhere): it posts
    // notifications::kForcedSignOut (screens keep what is unsent as drafts), shows
    // kForcedSignOutMessage and signs the user out (the stored "accesscode" stays). True when the
    // reply was one: the caller takes it no further. Every reply the layer reads goes through it.
    static bool handleForcedSignOut(const core::Json& reply);

    // The road every screen takes: the form of the operation `Entry`, url-encoded, to its script.
    // Exactly one callback runs, once, on the main loop, except that a reply with "code" 501 runs
    // neither (handleForcedSignOut). A reply whose "code" is 200 reaches `success` as its record
    // (protocol::Reply<Entry>, read from "data": a reply of any shape gives one, with defaults
    // where members are missing or of another kind). Any other reply reaches `failure` with its
    // "code" and replyFailureMessage's text ("" where a person is shown nothing). With no network,
    // failure(kNoNetwork) runs before this returns and nothing is sent. A transport error, the
    // 15-second time-out, an HTTP status outside 2xx, a content type other than JSON's and HTML's,
    // and a body that is not a JSON object give failure(kConnectionError, kPostFailureMessage); a
    // server address that RequestServerProblem refuses fails the same way, before anything is
    // sent. So a screen gets a record or one failure, never JSON.
    template <const protocol::Operation& Entry>
    using Decoded = std::function<void(const protocol::Reply<Entry>& reply)>;

    template <const protocol::Operation& Entry>
    void post(protocol::Request<Entry> form, Decoded<Entry> success, Failure failure,
              bool showHUD) {
        postAs<Entry>(callerId(), std::move(form), std::move(success), std::move(failure), showHUD);
    }
    // The same for a caller other than the signed-in user: an account that finishes its first
    // sign-in before it is stored.
    template <const protocol::Operation& Entry>
    void postAs(const std::string& caller, protocol::Request<Entry> form, Decoded<Entry> success,
                Failure failure, bool showHUD) {
        Success decoded = decoding<Entry>(std::move(success), failure);
        postUrl(Entry, formOf<Entry>(std::move(form), caller), std::move(decoded),
                std::move(failure), showHUD);
    }
    // The form and the files of the operation `Entry` as multipart parts: the fields as text
    // parts, then each file in order as a part named as the entry names its one kind of file part
    // ("uIcon", "artPics[]"), with the file name "png" and the type "image/png" (a TypedFile with
    // its own). Replies and failures as for post, with kUploadFailureMessage and
    // kUploadTimeoutSeconds.
    template <const protocol::Operation& Entry>
    void upload(protocol::Request<Entry> form, std::vector<UploadFile> files,
                Decoded<Entry> success, Failure failure, bool showHUD) {
        static_assert(
            [] {
                int kinds = 0;
                protocol::forEachField(Entry.files, [&](std::string_view, bool) { ++kinds; });
                return kinds == 1;
            }(),
            "an upload of one kind of file part");
        Success decoded = decoding<Entry>(std::move(success), failure);
        uploadFilesUrl(Entry, Entry.files, formOf<Entry>(std::move(form), callerId()),
                       std::move(files), std::move(decoded), std::move(failure), showHUD);
    }

    // A long upload its owner steers (the video's): the form of `Entry` and its `parts`, each
    // named as the entry names it, sent as upload sends a form but under no overlay, going on
    // while the app is in the background and ending after `timeoutSeconds`. It goes whatever
    // reachability says: its owner follows the network and pauses it. The reply is read as
    // post's is, except that a forced sign-out (handleForcedSignOut) runs `signedOut`, and a
    // cancelled upload runs nothing. Returns the transfer to pause, resume or cancel (the HTTP
    // client's), or 0 when nothing was sent and `failure` has run.
    template <const protocol::Operation& Entry>
    net::HttpClient::RequestId sendLongUpload(protocol::Request<Entry> form,
                                              std::vector<net::FilePart> parts,
                                              double timeoutSeconds, Decoded<Entry> success,
                                              Failure failure, std::function<void()> signedOut) {
        Success decoded = decoding<Entry>(std::move(success), failure);
        return longUpload(Entry, formOf<Entry>(std::move(form), callerId()), std::move(parts),
                          timeoutSeconds, std::move(decoded), std::move(failure),
                          std::move(signedOut));
    }

    // What post and upload do with a reply: its record to `success`, or its failure.
    template <const protocol::Operation& Entry>
    static Success decoding(Decoded<Entry> success, Failure failure) {
        return
            [success = std::move(success), failure = std::move(failure)](const core::Json& reply) {
                if (replySucceeded(reply)) {
                    if (success) {
                        success(protocol::readData<protocol::Reply<Entry>>(reply));
                    }
                } else if (failure) {
                    failure(failureCode(reply), replyFailureMessage(reply).value_or(""));
                }
            };
    }

    // RequestBaseUrl() followed by the endpoint; "" gives the base itself.
    std::string returnRequestUrl(std::string_view endpoint) const;

    // Switches the status bar's automatic network activity indicator (net::
    // NetworkActivityIndicator) on or off; requests only ever switch it on.
    void showNetworkActivityIndicator(bool show);

    RequestHelper(const RequestHelper&) = delete;
    RequestHelper& operator=(const RequestHelper&) = delete;

  private:
    // The transport's own tests send raw forms through it.
    friend struct RequestLayerTesting;

    RequestHelper();

    // When `content` is not empty (a send that creates: SendKeys::contentOf), the request
    // carries the send's key; what to run when its reply comes (nothing for no key).
    std::function<void()> carryKey(net::Request& request, const std::string& content);

    // The signed-in user, who names itself in the caller's field.
    static std::string callerId();
    // The form of `Entry`: its record's fields and, when the entry names one, the caller's field.
    template <const protocol::Operation& Entry>
    static core::Json formOf(protocol::Request<Entry> form, const std::string& caller) {
        core::Json fields = protocol::formFields(std::move(form));
        if (!Entry.caller.empty()) {
            fields[std::string(Entry.caller)] = caller;
        }
        return fields;
    }

    // Below the typed requests: a form as JSON, posted to a script (an endpoint) or as an
    // operation, whose "type" it writes into the fields after holding their names to the entry
    // (protocol::formProblem; a debug build names the difference and stops: the typed requests
    // cannot send another form, protocol/Requests.h holding every record to its entry as it
    // compiles). Each field object that is null (or not an object at all) counts as
    // none; the layer writes "access_code" into the caller's object. Every reply that is a JSON
    // object reaches `success` as it is, whatever its "code", but for 501.
    // `keyed`: the send creates, and carries its key (protocol::Operation::creates).
    void postUrl(std::string_view endpoint, core::Json& requestParameters, Success success,
                 Failure failure, bool showHUD, bool keyed = false);
    void postUrl(std::string_view endpoint, core::Json&& requestParameters, Success success,
                 Failure failure, bool showHUD) {
        postUrl(endpoint, requestParameters, std::move(success), std::move(failure), showHUD);
    }
    void postUrl(const protocol::Operation& operation, core::Json& requestParameters,
                 Success success, Failure failure, bool showHUD);
    void postUrl(const protocol::Operation& operation, core::Json&& requestParameters,
                 Success success, Failure failure, bool showHUD) {
        postUrl(operation, requestParameters, std::move(success), std::move(failure), showHUD);
    }
    void uploadFilesUrl(std::string_view endpoint, std::string_view fileName,
                        core::Json& requestParameters, std::vector<UploadFile> files,
                        Success uploadSuccess, Failure failure, bool showHUD, bool keyed = false);
    void uploadFilesUrl(std::string_view endpoint, std::string_view fileName,
                        core::Json&& requestParameters, std::vector<UploadFile> files,
                        Success uploadSuccess, Failure failure, bool showHUD) {
        uploadFilesUrl(endpoint, fileName, requestParameters, std::move(files),
                       std::move(uploadSuccess), std::move(failure), showHUD);
    }
    void uploadFilesUrl(const protocol::Operation& operation, std::string_view fileName,
                        core::Json& requestParameters, std::vector<UploadFile> files,
                        Success uploadSuccess, Failure failure, bool showHUD);
    void uploadFilesUrl(const protocol::Operation& operation, std::string_view fileName,
                        core::Json&& requestParameters, std::vector<UploadFile> files,
                        Success uploadSuccess, Failure failure, bool showHUD) {
        uploadFilesUrl(operation, fileName, requestParameters, std::move(files),
                       std::move(uploadSuccess), std::move(failure), showHUD);
    }
    net::HttpClient::RequestId longUpload(const protocol::Operation& operation,
                                          core::Json requestParameters,
                                          std::vector<net::FilePart> parts, double timeoutSeconds,
                                          Success success, Failure failure,
                                          std::function<void()> signedOut);

    // The "code" of a failed reply as a failure's code (0 when it has none; clamped to int).
    static int failureCode(const core::Json& reply);

    std::shared_ptr<SendKeys> sendKeys_;
};
