/*
 * Registers the device-level commands on a Driver: network reachability, push delivery, the qq
 * sign-in answer, the photo or movie picker, the pasteboard, orientation, headphones and app
 * state. Each handler takes the raw argument text, acts on a shared singleton of the platform
 * layer and returns a Result whose failure message carries the usage. The closing loop flags
 * network, push and pick so that setHandler keeps their table entries when a host clears their
 * handler. execute can then say that nothing handles them, rather than call them unknown.
 */
#include "platform/core/Json.h"
#include "platform/core/Text.h"
#include "platform/driver/Arguments.h"
#include "platform/driver/Driver.h"
#include "platform/media/AudioSession.h"
#include "platform/net/Reachability.h"
#include "platform/services/ImagePicker.h"
#include "platform/services/PushService.h"
#include "platform/services/Share.h"
#include "platform/ui/Application.h"
#include "platform/ui/Pasteboard.h"

namespace driver {

void Driver::addDeviceCommands() {
    // What reachability reports, and a push arriving as the system delivers it (by the app's
    // state: in front or in the background). The host may replace either.
    addCommand("network", "wifi|wwan|none", "what the network reachability reports",
               [](const std::string& argument) {
                   // Any word other than wifi or wwan maps to NotReachable. execute refuses every
                   // argument except wifi, wwan and none before this runs, so only none reaches
                   // that branch.
                   const auto status = argument == "wifi"   ? net::NetworkStatus::ReachableViaWiFi
                                       : argument == "wwan" ? net::NetworkStatus::ReachableViaWWAN
                                                            : net::NetworkStatus::NotReachable;
                   net::Reachability::shared().setStatus(status);
                   return Result::success();
               });
    addCommand("push", "JSON", "a push notification arrives", [](const std::string& argument) {
        // A push to an app that never registered is refused with a message rather than delivered,
        // so the test sees the missing registration.
        if (!ui::Application::shared().isRegisteredForRemoteNotifications()) {
            return Result::failure("push: not delivered, the app has not registered for pushes");
        }
        // The dereference relies on execute having already refused any argument that
        // core::parseJson cannot parse.
        svc::PushService::shared().deliverRemoteNotification(*core::parseJson(argument));
        return Result::success();
    });
    // What the person does in the next QQ sign-in windows.
    addCommand("qq", "ok OPENID NAME AVATAR_URL | cancel | fail",
               "what the person does in the next QQ sign-in", [](const std::string& argument) {
                   // A parse failure gives no words, which matches none of the forms below and
                   // ends in the usage failure.
                   const auto words = readWords(argument).value_or(std::vector<TextArgument>{});
                   using Answer = svc::Share::LoginAnswer;
                   auto& share = svc::Share::shared();
                   // Only an unquoted first word counts as the keyword, so a quoted "ok" is not
                   // taken for the ok form.
                   auto is = [&words](const char* word) {
                       return !words.empty() && !words[0].quoted && words[0].text == word;
                   };
                   // ok needs exactly three more words, passed in order as the three success
                   // values: ok A B C sets A, B and C.
                   if (words.size() == 4 && is("ok")) {
                       share.setLoginAnswer(
                           "qq", Answer::success({words[1].text, words[2].text, words[3].text}));
                   } else if (words.size() == 1 && is("cancel")) {
                       share.setLoginAnswer("qq", Answer::cancelled());
                   } else if (words.size() == 1 && is("fail")) {
                       share.setLoginAnswer("qq", Answer::failed());
                   } else {
                       return Result::failure("qq takes ok OPENID NAME AVATAR_URL, cancel or fail");
                   }
                   return Result::success();
               });
    // The open photo or movie picker takes the file as a person's choice.
    addCommand("pick", "FILE", "answers the open photo or movie picker with the file",
               [this](const std::string& argument) {
                   const auto file = readText(argument);
                   if (!file) {
                       return Result::failure("pick takes a file (in quotes, closed)");
                   }
                   // A returned reason means the picker refused the file and is passed on after
                   // "pick: ". On success the run loop is settled, so the app's response to the
                   // choice runs before the command returns.
                   if (auto why = svc::ImagePickerController::pickFile(*file)) {
                       return Result::failure("pick: " + *why);
                   }
                   (void)settle();
                   return Result::success();
               });
    // The system pasteboard as other apps use it: one copies a text, which this app may then
    // paste; or what it holds, as another app would paste it.
    addCommand("pasteboard", "[TEXT]",
               "another app copies TEXT to the pasteboard; without TEXT, what it holds",
               [](const std::string& argument) {
                   auto& pasteboard = ui::Pasteboard::general();
                   // A non-empty argument writes: readText must accept it, else the command fails
                   // without touching the pasteboard. Only an empty argument reads.
                   if (!argument.empty()) {
                       const auto text = readText(argument);
                       if (!text) {
                           return Result::failure("pasteboard takes a text, or nothing");
                       }
                       pasteboard.setString(*text);
                       return Result::success();
                   }
                   const auto& held = pasteboard.string();
                   // A held string is shown through core::quotedStart, and a pasteboard with no
                   // string reports empty.
                   return Result::success("pasteboard: " +
                                          (held ? core::quotedStart(*held) : std::string("empty")));
               });
    // The phone in a person's hand: turning it, the headphones, the home button.
    addCommand(
        "turn", "portrait|upside-down|landscape-left|landscape-right|face-up|face-down",
        "the device turns", [](const std::string& argument) {
            static const std::pair<const char*, ui::DeviceOrientation> kOrientations[] = {
                {"portrait", ui::DeviceOrientation::Portrait},
                {"upside-down", ui::DeviceOrientation::PortraitUpsideDown},
                {"landscape-left", ui::DeviceOrientation::LandscapeLeft},
                {"landscape-right", ui::DeviceOrientation::LandscapeRight},
                {"face-up", ui::DeviceOrientation::FaceUp},
                {"face-down", ui::DeviceOrientation::FaceDown},
            };
            // Names must match exactly, case included; anything else falls through to the failure
            // listing the six names.
            for (const auto& [name, orientation] : kOrientations) {
                if (argument == name) {
                    ui::Device::current().setOrientation(orientation);
                    return Result::success();
                }
            }
            return Result::failure(
                "turn takes portrait, upside-down, landscape-left, landscape-right, face-up or "
                "face-down");
        });
    addCommand("headphones", "in|out", "headphones plugged in or pulled out",
               [](const std::string& argument) {
                   auto& session = media::AudioSession::shared();
                   if (argument == "in") {
                       session.plugHeadphones();
                   } else if (argument == "out") {
                       session.unplugHeadphones();
                   } else {
                       return Result::failure("headphones takes in or out");
                   }
                   return Result::success();
               });
    addCommand("app", "background|foreground", "the home button, and the app opened again",
               [](const std::string& argument) {
                   auto& application = ui::Application::shared();
                   if (argument == "background") {
                       application.enterBackground();
                   } else if (argument == "foreground") {
                       application.enterForeground();
                       // Coming back to the foreground also clears the notifications the push
                       // service lists.
                       svc::PushService::shared().clearListedNotifications();
                   } else {
                       return Result::failure("app takes background or foreground");
                   }
                   return Result::success();
               });
    // Present without a handler: a host that removes them has its say in the message.
    for (auto& command : commands_) {
        // setHandler with an empty handler erases every other command from the table, but keeps
        // these three. Their argument checks in execute still run first.
        command.keptWithoutHandler =
            command.name == "network" || command.name == "push" || command.name == "pick";
    }
}

}  // namespace driver
