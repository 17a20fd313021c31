/*
 * Implements the share and sign-in client. Before anything goes out, a request is checked in a
 * fixed order: the platform must be known, then the service must have an app key, then the
 * platform's handler must be set. Each share and sign-in is printed and appended to a record list,
 * whether it succeeds or fails. A sign-in's outcome comes from the answer set for that platform
 * beforehand and updates the account store. Completions are posted to the main run loop, so they
 * run only after the record has been kept.
 */
#include "platform/services/Share.h"

#include <algorithm>

#include "platform/core/RunLoop.h"
#include "platform/core/ServiceSlot.h"
#include "platform/core/Text.h"
#include "platform/services/Output.h"
#include "platform/services/Records.h"
#include "platform/services/Sha256.h"
#include "platform/ui/ViewController.h"

namespace svc {

namespace {

// Which handler a platform needs. "sina" maps to None, so it is never reachable, even once an app
// key is set.
enum class Handler { None, QQ, WeChat };

Handler handlerFor(const std::string& platform) {
    if (platform == "qq" || platform == "qzone") {
        return Handler::QQ;
    }
    if (platform == "wxsession" || platform == "wxtimeline") {
        return Handler::WeChat;
    }
    return Handler::None;
}

// An empty name when there is no presenter; this is what ShareRecord.presenter holds.
std::string presenterName(const std::shared_ptr<ui::ViewController>& presenter) {
    return presenter ? presenter->className() : std::string();
}

// Joins the non-empty parts with ", ". For example, a title "Hi" plus a link gives `title "Hi",
// link …`, and empty content gives "nothing". A named picture is listed instead of an attached
// image. The image's size is cut to whole numbers, so 99.6 wide shows as 99.
std::string describe(const Share::Content& content) {
    std::string out;
    auto add = [&out](const std::string& part) {
        out += out.empty() ? "" : ", ";
        out += part;
    };
    if (!content.title.empty()) {
        add("title " + core::quoted(content.title));
    }
    if (!content.text.empty()) {
        add("text " + core::quotedStart(content.text));
    }
    if (!content.picture.name.empty()) {
        add("picture " + core::quoted(content.picture.name));
    } else if (content.picture.image) {
        const auto size = content.picture.image->size();
        add("a picture of " + std::to_string(static_cast<long>(size.width)) + "x" +
            std::to_string(static_cast<long>(size.height)));
    }
    if (!content.url.empty()) {
        add("link " + core::escaped(content.url));
    }
    return out.empty() ? "nothing" : out;
}

// The completion is posted even when the caller is already on the main loop, so it never runs
// inside share() or login(). An empty completion is dropped.
template <typename Response>
void complete(std::function<void(const Response&)> completion, Response response) {
    if (completion) {
        core::RunLoop::main().post([completion = std::move(completion),
                                    response = std::move(response)] { completion(response); });
    }
}

}  // namespace

// Created on first use through the service slot named "Share". The constructor is private, so it
// is built with new inside the factory.
Share& Share::shared() {
    return core::serviceSlot<Share>.get("Share", [] { return std::shared_ptr<Share>(new Share); });
}

void Share::configure(std::string appKey) {
    appKey_ = std::move(appKey);
}

const std::vector<std::string>& Share::platforms() {
    static const std::vector<std::string> names{"qq", "qzone", "wxsession", "wxtimeline", "sina"};
    return names;
}

// Returns an empty string when the platform is reachable. The handler must exist and have a
// non-empty appId; its other fields are not checked. For example, "sina" with an app key passes
// the first two checks and then returns "no app configured for sina".
std::string Share::unreachableReason(const std::string& platform) const {
    const auto& known = platforms();
    if (std::find(known.begin(), known.end(), platform) == known.end()) {
        return "unknown platform " + core::quoted(platform);
    }
    if (appKey_.empty()) {
        return "the share service has no app key";
    }
    switch (handlerFor(platform)) {
        case Handler::QQ:
            return qq_ && !qq_->appId.empty() ? "" : "no QQ app configured";
        case Handler::WeChat:
            return weChat_ && !weChat_->appId.empty() ? "" : "no WeChat app configured";
        case Handler::None:
            break;
    }
    return "no app configured for " + platform;
}

bool Share::canReach(const std::string& platform) const {
    return unreachableReason(platform).empty();
}

// The record is kept in every case, with the same response that is later handed to the completion.
void Share::share(const std::string& platform, Content content,
                  const std::shared_ptr<ui::ViewController>& presenter,
                  std::function<void(const Response&)> completion) {
    Response response{kSuccess, {}};
    // The reachability check replaces the default success response with kNotConfigured and its
    // reason.
    if (auto reason = unreachableReason(platform); !reason.empty()) {
        response = {kNotConfigured, reason};
        print("share to " + core::escaped(platform) + " failed: " + reason);
    } else {
        print("share to " + core::escaped(platform) + ": " + describe(content));
    }
    keepRecord(shares_,
               ShareRecord{platform, std::move(content), presenterName(presenter), response});
    complete(std::move(completion), std::move(response));
}

void Share::setLoginAnswer(const std::string& platform, LoginAnswer answer) {
    answers_[platform] = std::move(answer);
}

std::optional<Share::Account> Share::account(const std::string& platform) const {
    auto it = accounts_.find(platform);
    if (it == accounts_.end()) {
        return std::nullopt;
    }
    return it->second;
}

// Without a preset answer the sign-in counts as cancelled, just as a person closing the sign-in
// window would.
void Share::login(const std::string& platform, const std::shared_ptr<ui::ViewController>& presenter,
                  std::function<void(const LoginResponse&)> completion) {
    LoginResponse response;
    const std::string label = core::escaped(platform) + " sign-in";
    if (auto reason = unreachableReason(platform); !reason.empty()) {
        response = {kNotConfigured, std::nullopt, reason};
        print(label + " failed: " + reason);
    } else {
        auto it = answers_.find(platform);
        const LoginAnswer answer = it == answers_.end() ? LoginAnswer::cancelled() : it->second;
        switch (answer.code) {
            case kSuccess:
                response = {kSuccess, answer.account, {}};
                // qq_ is known to be set here, because unreachableReason required a QQ handler
                // before this branch. The token is the HMAC of the uid under the handler's appKey.
                // Other platforms keep whatever accessToken the answer carried.
                if (handlerFor(platform) == Handler::QQ) {
                    response.account->accessToken = hmacSha256Hex(qq_->appKey, answer.account.uid);
                }
                // Only the name and uid are printed; the token is never printed.
                print(label + " as " + core::quoted(answer.account.name) + " (" +
                      core::escaped(answer.account.uid) + ")");
                break;
            case kCancelled:
                response = {kCancelled, std::nullopt, "cancelled"};
                print(label + " cancelled");
                break;
            // Any other code, such as kFailed, is reported as a refusal and keeps that code.
            default:
                response = {answer.code, std::nullopt, "refused by " + platform};
                print(label + " failed: refused by " + core::escaped(platform));
                break;
        }
    }
    // Any unsuccessful sign-in, including a cancellation, erases the stored account, so a failed
    // re-sign-in leaves no account behind.
    if (response.ok()) {
        accounts_[platform] = *response.account;
    } else {
        accounts_.erase(platform);
    }
    keepRecord(logins_, LoginRecord{platform, presenterName(presenter), response});
    complete(std::move(completion), std::move(response));
}

// Clears the key, the handlers, the answers, the accounts and the records, leaving the service
// unconfigured.
void Share::reset() {
    appKey_.clear();
    qq_.reset();
    weChat_.reset();
    answers_.clear();
    accounts_.clear();
    shares_.clear();
    logins_.clear();
    becameActive_ = 0;
}

}  // namespace svc
