/*
 * Simulates a push client and the phone around it. The registration calls record what the app
 * asked for and post this device's token back through ui::Application on the main run loop. Once
 * setup has an app key and a token has been handed in, a registration identifier is loaded from
 * the JSON state file or made and saved there. The delivery calls model the system's side: by app
 * state they route a payload to the delegate's will-present or response events, or to the
 * application's remote-notification entry when no delegate is alive, and print what a person would
 * see. The device token and the registration identifier share one state file, which is read fresh
 * and rewritten whole on each change.
 */
#include "platform/services/PushService.h"

#include <random>

#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ServiceSlot.h"
#include "platform/core/Text.h"
#include "platform/core/Weak.h"
#include "platform/services/Output.h"
#include "platform/services/Records.h"
#include "platform/ui/Application.h"

namespace svc {

namespace {

// 32 bytes, stored as 64 hexadecimal digits in the state file.
constexpr size_t kDeviceTokenBytes = 32;
constexpr size_t kRegistrationIdBytes = 9;  // 18 hexadecimal digits

// Each byte takes the low 8 bits of a separate std::random_device result; a count of 0 gives an
// empty vector.
std::vector<std::uint8_t> randomBytes(size_t count) {
    std::random_device device;
    std::vector<std::uint8_t> out(count);
    for (auto& byte : out) {
        byte = static_cast<std::uint8_t>(device() & 0xff);
    }
    return out;
}

// Writes two lower-case digits per byte, high nibble first, so 0xa5 becomes "a5"; this is the form
// fromHex reads back.
std::string toHex(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 0xf];
    }
    return out;
}

// Only lower-case digits count, so text such as "A5" fails to parse; -1 marks any non-hexadecimal
// character.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The bytes of `count` bytes' worth of lower-case hexadecimal text, or none.
std::optional<std::vector<std::uint8_t>> fromHex(const core::Json& value, size_t count) {
    // The length is checked before any character, so the loop can read text[i + 1] without running
    // past the end. A non-string, null or wrong-length value gives none; for example, a count of 9
    // needs exactly 18 characters.
    if (!value.is_string() || value.get_ref<const std::string&>().size() != count * 2) {
        return std::nullopt;
    }
    const auto& text = value.get_ref<const std::string&>();
    std::vector<std::uint8_t> out;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // The high nibble comes first: "a5" gives 10 * 16 + 5 = 165.
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return out;
}

// The pointer points into `object` and stays valid only while that object is unchanged. A
// non-object (array, string, null) or a missing key gives null instead of throwing.
const core::Json* member(const core::Json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The icon badge a payload asks for ("ios" -> "badge", else "aps" -> "badge").
std::optional<long long> badgeOf(const core::Json& payload) {
    // "ios" is tried first and wins even when "aps" also has a badge. A box whose badge is not an
    // integer (for example the string "3" or a float) falls through to the next box.
    for (const char* box : {"ios", "aps"}) {
        if (const auto* inner = member(payload, box)) {
            if (const auto* badge = member(*inner, "badge"); badge && badge->is_number_integer()) {
                return core::integerValue(*badge);  // saturated, never wrapped
            }
        }
    }
    return std::nullopt;
}

// Takes the "ios"/"aps" alert first, then a top-level "alertBody" string; the result is empty when
// neither is a string.
std::string textOf(const core::Json& notification) {
    auto text = PushService::alertText(notification);
    if (text.empty()) {
        if (const auto* body = member(notification, "alertBody"); body && body->is_string()) {
            text = body->get<std::string>();
        }
    }
    return text;
}

// A background app enters the foreground and an inactive one becomes active; an app that is
// already active is left alone.
void bringAppToFront() {
    auto& app = ui::Application::shared();
    if (app.applicationState() == ui::ApplicationState::Background) {
        app.enterForeground();
    } else if (app.applicationState() == ui::ApplicationState::Inactive) {
        app.becomeActive();
    }
}

// Every delivery from the system's side passes this gate. Without registration the payload is
// dropped after a printed line, and nothing is recorded.
bool canDeliver() {
    if (ui::Application::shared().isRegisteredForRemoteNotifications()) {
        return true;
    }
    print("push not delivered: the app has not registered for remote notifications");
    return false;
}

}  // namespace

// One instance per process, held by the service slot under "PushService". The constructor is
// private, so the factory uses new rather than make_shared.
PushService& PushService::shared() {
    return core::serviceSlot<PushService>.get(
        "PushService", [] { return std::shared_ptr<PushService>(new PushService); });
}

// Both the device token and the registration identifier are kept in this one JSON object.
std::filesystem::path PushService::stateFile() {
    return core::Paths::home() / "Library" / "PushService" / "registration.json";
}

// Uses the same lookup order as badgeOf. An alert that is not a string, such as an object, gives
// empty text.
std::string PushService::alertText(const core::Json& payload) {
    for (const char* box : {"ios", "aps"}) {
        if (const auto* inner = member(payload, box)) {
            if (const auto* alert = member(*inner, "alert"); alert && alert->is_string()) {
                return alert->get<std::string>();
            }
        }
    }
    return {};
}

// A missing file, unparsable text or a JSON value that is not an object all give an empty object,
// so callers can always index the result.
core::Json PushService::loadState() const {
    if (auto text = core::readFile(stateFile())) {
        if (auto state = core::parseJson(*text); state && state->is_object()) {
            return *state;
        }
    }
    return core::Json::object();
}

// Writes the whole state in one step. deviceToken ignores the result, and completeRegistration
// only prints when it fails.
bool PushService::saveState(const core::Json& state) const {
    return core::writeFileAtomically(stateFile(), core::toPrettyJson(state));
}

// On the first call, or when the kept token is malformed, a fresh random token is made and saved;
// later calls return the same bytes. If the save fails, the next call makes another token.
std::vector<std::uint8_t> PushService::deviceToken() {
    auto state = loadState();
    if (auto token = fromHex(state.value("deviceToken", core::Json()), kDeviceTokenBytes)) {
        return *token;
    }
    auto token = randomBytes(kDeviceTokenBytes);
    state["deviceToken"] = toHex(token);
    saveState(state);
    return token;
}

// ---- the app's calls ----

void PushService::setup(const core::Json& launchOptions, const std::string& appKey,
                        const std::string& channel, bool production,
                        std::optional<std::string> advertisingIdentifier) {
    // The setup is recorded even with an empty app key, and a later setup replaces an earlier one.
    setup_ = Setup{launchOptions, appKey, channel, production, std::move(advertisingIdentifier)};
    if (appKey.empty()) {
        print("push service not started: no app key");
        return;
    }
    // An identifier kept from an earlier run is used without waiting for a token. A malformed
    // stored value is ignored here and replaced in completeRegistration once a token arrives.
    if (registrationID_.empty()) {
        if (auto id =
                fromHex(loadState().value("registrationID", core::Json()), kRegistrationIdBytes)) {
            registrationID_ = toHex(*id);
        }
    }
    // Makes the identifier now if a token was handed in before setup; otherwise it waits for
    // registerDeviceToken.
    completeRegistration();
}

void PushService::registerForRemoteNotification(const PushRegisterEntity& entity,
                                                std::weak_ptr<PushServiceDelegate> delegate) {
    // This also replaces the delegate, so a later entity registration with another delegate takes
    // over the events. The types-only form leaves any earlier delegate in place.
    keepRecord(registrations_, Registration{entity.types, true, {}});
    delegate_ = std::move(delegate);
    phoneRegisters();
}

void PushService::registerForRemoteNotificationTypes(NotificationTypes types,
                                                     std::vector<std::string> categories) {
    keepRecord(registrations_, Registration{types, false, std::move(categories)});
    phoneRegisters();
}

// Both registration forms end here, so each registration call posts its own token delivery.
void PushService::phoneRegisters() {
    ui::Application::shared().registerForRemoteNotifications();
    // The phone answers later, on the main loop, with this device's token.
    core::RunLoop::main().post(core::weakCallback(this, [](PushService& service) {
        ui::Application::shared().deliverDeviceToken(service.deviceToken());
    }));
}

// Every token is recorded, duplicates included. Only a token that meets a service already set up
// with an app key leads to an identifier.
void PushService::registerDeviceToken(const std::vector<std::uint8_t>& token) {
    keepRecord(tokens_, token);
    completeRegistration();
}

void PushService::completeRegistration() {
    // An existing identifier is never replaced, so a new token or another registration keeps it.
    // All four conditions must hold before the state file is touched.
    if (!registrationID_.empty() || !setup_ || setup_->appKey.empty() || tokens_.empty()) {
        return;
    }
    auto state = loadState();
    auto id = fromHex(state.value("registrationID", core::Json()), kRegistrationIdBytes);
    if (!id) {
        // An identifier that could not be saved still takes effect for this run; the next run
        // makes a different one.
        id = randomBytes(kRegistrationIdBytes);
        state["registrationID"] = toHex(*id);
        if (!saveState(state)) {
            print("push service: cannot keep the registration in " + stateFile().string());
        }
    }
    registrationID_ = toHex(*id);
}

void PushService::handleRemoteNotification(core::Json payload) {
    keepRecord(handled_, std::move(payload));
}

void PushService::showLocalNotificationAtFront(const core::Json& notification,
                                               std::optional<std::string> identifierKey) {
    keepRecord(locals_, LocalNotification{notification, std::move(identifierKey)});
    present(notification, false);
}

// Negative counts become 0. The value is only stored: the icon changes only through show.
void PushService::setBadge(long long badge) {
    badge_ = badge < 0 ? 0 : badge;
}

// ---- the system's side ----

void PushService::show(const core::Json& payload, NotificationTypes options, const char* where) {
    // Builds one printed line from the option bits. For example, alert|sound with a badge of 3
    // prints `notification in front: <quoted text> with sound, icon badge 3`; options of 0 print
    // nothing.
    std::string line;
    if (options & kNotificationAlert) {
        line = std::string("notification ") + where + ": " + core::quoted(textOf(payload));
    }
    if (options & kNotificationSound) {
        line += line.empty() ? "notification sound" : " with sound";
    }
    if (options & kNotificationBadge) {
        // Only a payload with an integer badge changes the icon, while the alert and sound bits
        // print even when the payload has no text.
        if (auto badge = badgeOf(payload)) {
            ui::Application::shared().setApplicationIconBadgeNumber(*badge);
            line += (line.empty() ? "icon badge " : ", icon badge ") + std::to_string(*badge);
        }
    }
    if (!line.empty()) {
        print(line);
    }
}

void PushService::present(core::Json payload, bool remote) {
    // With no live delegate, a remote payload goes straight to the app and a local one prints as
    // alert with sound; neither is recorded in presentations.
    auto delegate = delegate_.lock();
    if (!delegate) {
        if (remote) {
            // Older systems hand a push that arrives in front to the app, showing nothing.
            ui::Application::shared().deliverRemoteNotification(payload);
        } else {
            show(payload, kNotificationAlert | kNotificationSound, "in front");
        }
        return;
    }
    // The notification is built before the payload is moved into the completion, so the delegate
    // receives its own copy.
    const PushNotification notification{payload, remote};
    delegate->pushWillPresentNotification(
        notification,
        core::weakCallback(
            this, [payload = std::move(payload)](PushService& service, NotificationTypes options) {
                keepRecord(service.presentations_, options);
                ++service.presented_;
                service.show(payload, options, "in front");
            }));
}

void PushService::deliverRemoteNotification(core::Json payload) {
    // Inactive and background both count as not in front, so an inactive app goes through
    // deliverInBackground and is sent to the background.
    if (ui::Application::shared().applicationState() == ui::ApplicationState::Active) {
        deliverInFront(std::move(payload));
    } else {
        deliverInBackground(payload);
    }
}

std::optional<NotificationTypes> PushService::deliverInFront(core::Json payload) {
    if (!canDeliver()) {
        return std::nullopt;
    }
    bringAppToFront();
    // Compares the counter rather than presentations_.size(), because keepRecord caps that vector
    // and its size stops growing. The options are returned only when the delegate called the
    // completion before pushWillPresentNotification returned.
    const std::uint64_t before = presented_;
    present(std::move(payload), true);
    if (presented_ > before) {
        return presentations_.back();
    }
    return std::nullopt;
}

void PushService::deliverInBackground(const core::Json& payload) {
    if (!canDeliver()) {
        return;
    }
    auto& app = ui::Application::shared();
    if (app.applicationState() != ui::ApplicationState::Background) {
        app.enterBackground();
    }
    // The phone shows it in its notification list, then wakes the app with it.
    show(payload, kNotificationAlert | kNotificationSound | kNotificationBadge, "received");
    // Only payloads with alert text join the tappable list, so a badge-only or sound-only push is
    // shown but not listed. listed_ is not capped by keepRecord.
    if (!alertText(payload).empty()) {
        listed_.push_back(payload);
    }
    // Every payload that passed canDeliver reaches the app here, whether it was listed or not.
    app.deliverRemoteNotification(payload);
}

void PushService::tapNotification(core::Json payload) {
    if (!canDeliver()) {
        return;
    }
    // A tap clears the whole list, not only the tapped payload.
    listed_.clear();
    bringAppToFront();
    if (auto delegate = delegate_.lock()) {
        // The response carries actionIdentifier "default" and a completion that does nothing.
        delegate->pushDidReceiveNotificationResponse(
            PushNotificationResponse{PushNotification{std::move(payload), true}}, [] {});
    } else {
        // The payload is not moved on this branch, so it is still whole here.
        ui::Application::shared().deliverRemoteNotification(payload);
    }
}

bool PushService::launchWithNotification(const core::Json& payload) {
    // The payload goes into the launch options under the remote-notification key. canDeliver is
    // not consulted for a launch.
    core::Json options = core::Json::object();
    options[ui::kLaunchOptionsRemoteNotificationKey] = payload;
    const bool launched = ui::Application::shared().launch(options);
    // The delegate hears of the tap only after launch returns, whatever launch returned, and only
    // if an earlier entity registration set that delegate.
    if (auto delegate = delegate_.lock()) {
        delegate->pushDidReceiveNotificationResponse(
            PushNotificationResponse{PushNotification{payload, true}}, [] {});
    }
    return launched;
}

}  // namespace svc
