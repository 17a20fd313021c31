#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Image.h"

namespace ui {
class ViewController;
}

namespace svc {

// The social share and external sign-in client. Shares go to QQ ("qq", "qzone"), WeChat
// ("wxsession", "wxtimeline") or the microblog ("sina"); a platform works once the share service
// has its app key and the platform's handler is set. A share is printed as the share sheet would
// show it and recorded; QQ sign-in answers with the account a test or the host set beforehand,
// with an access token signed by the QQ app key as the QQ service would issue it.
// Keys and secrets are kept for the session and never printed.
class Share {
  public:
    // Response codes of shares and sign-ins.
    static constexpr int kSuccess = 200;
    static constexpr int kCancelled = 201;
    static constexpr int kNotConfigured = 400;  // unknown platform, or no key or handler for it
    static constexpr int kFailed = 500;

    struct QQHandler {
        std::string appId;
        std::string appKey;
        std::string redirectURL;
    };
    struct WeChatHandler {
        std::string appId;
        std::string appSecret;
        std::string redirectURL;
    };

    // A picture by resource name, or a picture itself.
    struct Picture {
        std::string name;
        std::shared_ptr<ui::Image> image;
    };
    struct Content {
        std::string title;
        std::string text;
        Picture picture;
        std::string url;
    };
    struct Response {
        int code = kFailed;
        std::string message;  // why it did not succeed
        bool ok() const { return code == kSuccess; }
    };

    // An external account as the sign-in hands it over.
    struct Account {
        std::string uid;      // the platform's user identifier
        std::string name;     // the user name
        std::string iconURL;  // the avatar's address
        // The proof of the sign-in that the app's server checks: for QQ, the lower-case hex
        // HMAC-SHA256 of the uid under the QQ app key (the setting "share.qq.appKey"). Filled
        // by the sign-in; never printed.
        std::string accessToken{};
    };
    struct LoginResponse {
        int code = kFailed;
        std::optional<Account> account;  // on success
        std::string message;
        bool ok() const { return code == kSuccess; }
    };
    // What the next sign-ins of a platform answer (set by tests and the host). Until set, a
    // sign-in is cancelled, as a person closing the sign-in window.
    struct LoginAnswer {
        int code = kCancelled;
        Account account;
        static LoginAnswer success(Account account) { return {kSuccess, std::move(account)}; }
        static LoginAnswer cancelled() { return {kCancelled, {}}; }
        static LoginAnswer failed() { return {kFailed, {}}; }
    };

    struct ShareRecord {
        std::string platform;
        Content content;
        std::string presenter;  // the class name of the screen it was presented from, if any
        Response response;
    };
    struct LoginRecord {
        std::string platform;
        std::string presenter;
        LoginResponse response;
    };

    static Share& shared();

    void configure(std::string appKey);
    bool isConfigured() const { return !appKey_.empty(); }
    void setQQHandler(QQHandler handler) { qq_ = std::move(handler); }
    void setWeChatHandler(WeChatHandler handler) { weChat_ = std::move(handler); }
    const std::optional<QQHandler>& qqHandler() const { return qq_; }
    const std::optional<WeChatHandler>& weChatHandler() const { return weChat_; }

    // The platform names this service knows.
    static const std::vector<std::string>& platforms();
    // Whether a share or sign-in to `platform` can go out now.
    bool canReach(const std::string& platform) const;

    // Shares `content` to `platform`. The completion runs on the main run loop.
    void share(const std::string& platform, Content content,
               const std::shared_ptr<ui::ViewController>& presenter = nullptr,
               std::function<void(const Response&)> completion = {});

    // Signs in through `platform` ("qq"). On success the account store holds the account. The
    // completion runs on the main run loop.
    void login(const std::string& platform,
               const std::shared_ptr<ui::ViewController>& presenter = nullptr,
               std::function<void(const LoginResponse&)> completion = {});
    void setLoginAnswer(const std::string& platform, LoginAnswer answer);
    // The account store: the account of the last successful sign-in through `platform`.
    std::optional<Account> account(const std::string& platform) const;

    // The app came to the front (it may be returning from the QQ or WeChat app).
    void applicationDidBecomeActive() { ++becameActive_; }
    int becameActiveCount() const { return becameActive_; }

    const std::vector<ShareRecord>& shares() const { return shares_; }
    const std::vector<LoginRecord>& logins() const { return logins_; }

    void reset();

  private:
    Share() = default;
    std::string unreachableReason(const std::string& platform) const;

    std::string appKey_;
    std::optional<QQHandler> qq_;
    std::optional<WeChatHandler> weChat_;
    std::map<std::string, LoginAnswer> answers_;
    std::map<std::string, Account> accounts_;
    std::vector<ShareRecord> shares_;
    std::vector<LoginRecord> logins_;
    int becameActive_ = 0;
};

}  // namespace svc
