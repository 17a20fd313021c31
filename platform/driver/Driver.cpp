/*
 * Drives a running app as a person's finger and keyboard would, one text command line at a time.
 * execute trims the line, finds the command in commands_, checks a few argument rules and the app
 * state, settles the main run loop and calls the handler. The run* parsers turn the argument into
 * calls such as tap, fill, swipe, back, wait and expect. Those capture a ScreenSnapshot, pick a
 * target by name or tag, and check with blocked that a real touch at the aim point would reach it.
 * They then inject touches through TouchDispatch and settle again; Options decide whether settling
 * waits, its limit, the hold time and the key pause.
 */
#include "platform/driver/Driver.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/media/AudioSession.h"
#include "platform/net/Reachability.h"
#include "platform/services/ImagePicker.h"
#include "platform/services/PushService.h"
#include "platform/services/Share.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Responder.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "platform/ui/TouchDispatch.h"

namespace driver {

using ui::Point;
using ui::Rect;
using ui::View;

namespace {

// Drops spaces, tabs, carriage returns and newlines anywhere in the text, so "a b" and "ab" give
// the same result.
std::string withoutSpaces(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            out += c;
        }
    }
    return out;
}

// Matches a target name against what the command asked for, in three tiers: exact or trimmed
// equality, equality with all whitespace removed, and the <name> form of a picture. A text that is
// blank after trimming matches only an identical name, since both later tiers need a non-empty
// text.
bool sameName(const std::string& name, const std::string& text) {
    if (name == text ||
        (!core::trimmed(text).empty() && core::trimmed(name) == core::trimmed(text))) {
        return true;
    }
    // Titles spaced out for looks ("修  改") answer to the word a person reads.
    if (const auto bare = withoutSpaces(text); !bare.empty() && bare == withoutSpaces(name)) {
        return true;
    }
    // A picture name as the screen text prints it: <name>.
    return text.size() > 2 && text.front() == '<' && text.back() == '>' &&
           name == std::string_view(text).substr(1, text.size() - 2);
}

// The whole of `s` as a number, or none.
template <class Number>
std::optional<Number> parseNumber(std::string_view s) {
    Number value = 0;
    // from_chars must consume every character. "12x" stops before x and is refused, an empty view
    // is refused, and leading spaces or a plus sign fail because from_chars takes neither.
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size() || s.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> parseInt(std::string_view s) {
    return parseNumber<int>(s);
}

// "#12" -> 12.
std::optional<int> parseTag(std::string_view s) {
    // Needs # and at least one more character. "#12" gives 12, "#" and "12" give none, and "#-3"
    // gives -3, since parseInt accepts the sign.
    if (s.size() < 2 || s.front() != '#') {
        return std::nullopt;
    }
    return parseInt(s.substr(1));
}

// \n, \t, \b, \" and \\ in a text of a command.
std::string unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        switch (s[++i]) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'b':
                out += '\b';
                break;
            // Any other escaped character stands for itself, which is how an escaped quote or
            // backslash becomes the plain character; a backslash before q gives q.
            default:
                out += s[i];
        }
    }
    return out;
}

// A text argument: "quoted" (escapes allowed, an optional #N after the closing quote) or bare.
struct TextArgument {
    // The unescaped body for a quoted argument, or the whole argument for a bare one; left empty
    // when a quoted one is invalid.
    std::string text;
    // The N of a trailing #N, at least 1; 0 when none was given.
    int occurrence = 0;
    // Whether the argument began with a quote. Bare text is taken as written, with no escape or #N
    // handling here.
    bool quoted = false;
    // False for an unclosed quote, or for anything after the closing quote that is not #N with N
    // of 1 or more.
    bool valid = true;
};

// Splits a quoted argument into its unescaped body and any #N after the closing quote, and returns
// a bare one whole. The argument "OK"#2 gives text OK and occurrence 2, while "OK"x and "OK"#0 are
// invalid.
TextArgument parseTextArgument(std::string_view arg) {
    TextArgument out;
    if (arg.empty() || arg.front() != '"') {
        out.text = std::string(arg);
        return out;
    }
    out.quoted = true;
    size_t i = 1;
    std::string raw;
    for (; i < arg.size(); ++i) {
        // An escape pair is copied raw, both characters, so an escaped quote does not end the
        // text; unescape turns the pairs into characters afterwards.
        if (arg[i] == '\\' && i + 1 < arg.size()) {
            raw += arg[i];
            raw += arg[++i];
        } else if (arg[i] == '"') {
            break;
        } else {
            raw += arg[i];
        }
    }
    // Running off the end means no closing quote was found.
    if (i >= arg.size()) {
        out.valid = false;
        return out;
    }
    out.text = unescape(raw);
    const auto rest = arg.substr(i + 1);
    if (!rest.empty()) {
        auto n = parseTag(rest);
        if (!n || *n < 1) {
            out.valid = false;
        } else {
            out.occurrence = *n;
        }
    }
    return out;
}

// Whether a tap that reaches `view` does something: an enabled control, a recogniser other than
// a scroll view's pan, or a view the screen text marks (a row or item, a picker, a text view) on
// the way up.
bool respondsToTap(const ScreenSnapshot& snapshot, const View* view) {
    // Walks from the hit view up through its superviews, and the first responsive one decides. A
    // plain label inside a tappable row therefore counts as tappable.
    for (const View* v = view; v; v = v->superviewPointer()) {
        if (auto* control = dynamic_cast<const ui::Control*>(v); control && control->isEnabled()) {
            return true;
        }
        // Any enabled recogniser that is not a pan makes the view responsive.
        for (const auto& recognizer : v->gestureRecognizers()) {
            if (recognizer->isEnabled() &&
                !dynamic_cast<const ui::PanGestureRecognizer*>(recognizer.get())) {
                return true;
            }
        }
        if (const auto* node = snapshot.nodeFor(v); node && node->respondsToTap) {
            return true;
        }
    }
    return false;
}

// Where a finger taps a picture or a text: its centre, unless a control lying on it is there (the
// repeat button in the middle of a movie); then a point of it clear of such controls, as a person
// tapping the picture would not press the button on it.
Point aimPoint(const ScreenTarget& target) {
    const Point centre = target.rect.center();
    auto view = target.view.lock();
    // Controls are aimed at their centre outright. A target whose view is released also gets its
    // centre, and blocked refuses it as gone later.
    if (target.control || !view) {
        return centre;
    }
    // A point counts as on a control when the topmost view there lies strictly inside the target's
    // view and a Control sits between them. A hit on the view itself, or on anything outside it,
    // does not count.
    const auto onControl = [&](Point point) {
        auto hit = ui::TouchDispatch::hitTest(point);
        if (!hit || hit == view || !hit->isDescendantOf(view.get())) {
            return false;
        }
        for (View* v = hit.get(); v && v != view.get(); v = v->superviewPointer()) {
            if (dynamic_cast<ui::Control*>(v)) {
                return true;
            }
        }
        return false;
    };
    if (!onControl(centre)) {
        return centre;
    }
    const Rect& r = target.rect;
    // Tries the left and right quarter points on the middle row first, then on the upper and lower
    // quarter rows. A 200 by 100 rect at 0,0 tries (50,50), (150,50), (50,25), (150,25), (50,75)
    // and (150,75); if all six are on controls, the centre is used anyway.
    for (const double y : {0.5, 0.25, 0.75}) {
        for (const double x : {0.25, 0.75}) {
            const Point point{r.minX() + r.width() * x, r.minY() + r.height() * y};
            if (!onControl(point)) {
                return point;
            }
        }
    }
    return centre;
}

ui::TextInput* focusedInput() {
    return dynamic_cast<ui::TextInput*>(ui::Responder::current());
}

// A view that is not a text input reads as empty text.
std::string currentText(const View& input) {
    const auto* text = dynamic_cast<const ui::TextInput*>(&input);
    return text ? text->inputText() : std::string();
}

bool isTextInput(const View& view) {
    return dynamic_cast<const ui::TextInput*>(&view) != nullptr;
}

// The part of `area` a finger can reach above the keyboard while it shows.
Rect aboveKeyboard(Rect area) {
    const auto& keyboard = ui::Keyboard::shared();
    // Only the height shrinks, to the gap between the area's top and the keyboard's top, clamped
    // at 0. An area at y 100 with height 600 and the keyboard top at 500 becomes 400 high.
    if (keyboard.isVisible() && keyboard.frame().minY() < area.maxY()) {
        area = {area.x(), area.y(), area.width(),
                std::max(0.0, keyboard.frame().minY() - area.y())};
    }
    return area;
}

// A finger dragging from `from` to `to` and resting there before it lifts, so that the content
// stops where the finger leaves it instead of decelerating on.
void drag(Point from, Point to) {
    // Ten moves 0.03 s apart make the drag last about 0.3 s. Each move covers an equal tenth of
    // the way, so the last one already reaches `to`.
    constexpr int kSteps = 10;
    ui::TouchDispatch::touchDown(from);
    for (int i = 1; i <= kSteps; ++i) {
        core::RunLoop::main().runFor(0.03);
        ui::TouchDispatch::touchMove(
            {from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps});
    }
    // The 0.15 s rest and the repeated move to `to` make the last movement before lift-off a
    // stationary one.
    core::RunLoop::main().runFor(0.15);
    ui::TouchDispatch::touchMove(to);
    ui::TouchDispatch::touchUp(to);
}

// Drags the form around `view` (the nearest scroll view that scrolls vertically and does not
// page) until the view stands in sight above the keyboard, as a person reaches a field; a form
// that puts the keyboard away on a drag does so. Returns whether the view is in sight.
bool dragIntoSight(View& view) {
    // At most twenty drags, and each target position keeps the view kMargin points inside the
    // visible area.
    constexpr int kMaximumDrags = 20;
    constexpr double kMargin = 8;
    for (int attempt = 0; attempt < kMaximumDrags; ++attempt) {
        ui::ScrollView* scroll = nullptr;
        // The scroll view is sought afresh on each attempt, starting at the view's superview; the
        // first that scrolls vertically and does not page wins.
        for (View* v = view.superviewPointer(); v && !scroll; v = v->superviewPointer()) {
            auto* s = dynamic_cast<ui::ScrollView*>(v);
            if (s && s->isScrollEnabled() && !s->isPagingEnabled() && s->canScrollVertically()) {
                scroll = s;
            }
        }
        if (!scroll) {
            return false;
        }
        const Rect area = aboveKeyboard(
            scroll->convertRect(scroll->bounds(), nullptr).intersection(ui::Screen::bounds()));
        const Rect shown = view.convertRect(view.bounds(), nullptr);
        // A visible strip of 16 points or less leaves no room to drag in, so it gives up.
        if (area.height() <= 2 * kMargin) {
            return false;
        }
        if (shown.minY() >= area.minY() && shown.maxY() <= area.maxY()) {
            return true;
        }
        // How far the content must move up (positive) or down.
        const double needed = shown.maxY() > area.maxY() ? shown.maxY() - area.maxY() + kMargin
                                                         : shown.minY() - area.minY() - kMargin;
        // Each drag moves at most 60% of the visible height, so a far field takes several drags.
        // With an area 400 high and the field's bottom 500 below its lower edge, needed is 508 and
        // the step is clamped to 240.
        const double reach = area.height() * 0.6;
        const double step = std::clamp(needed, -reach, reach);
        const double x = area.minX() + area.width() / 4;
        // An upward move starts 80% of the way down and a downward one 20% of the way down, so a
        // stroke of at most 60% stays inside the area.
        const double y =
            step > 0 ? area.minY() + area.height() * 0.8 : area.minY() + area.height() * 0.2;
        const Point before = scroll->contentOffset();
        // The keyboard state is compared too: a drag that puts the keyboard away counts as
        // progress even if the offset stays, since the visible area changes.
        const bool keyboardShown = ui::Keyboard::shared().isVisible();
        drag({x, y}, {x, y - step});
        // Half a second lets the scrolling and any keyboard animation finish before the next
        // measurement.
        core::RunLoop::main().runFor(0.5);
        if (scroll->contentOffset() == before &&
            ui::Keyboard::shared().isVisible() == keyboardShown) {
            return false;  // the form moves no further
        }
    }
    return false;
}

}  // namespace

Driver::Driver() : Driver(Options{}) {}

// The built-in commands are registered first, so help lists them before the device commands. The
// default key aliases come next.
Driver::Driver(Options options) : options_(options) {
    addBuiltInCommands();
    // Key aliases name the keypad keys that produce a character when no key carries the character
    // itself: a dot, the delete character and the newline.
    keyAliases_["."] = {"·"};
    keyAliases_["\b"] = {"⌫", "Delete", "delete"};
    keyAliases_["\n"] = {"Return", "return"};
    // What reachability reports, and a push arriving as the system delivers it (by the app's
    // state: in front or in the background). The host may replace either.
    addCommand("network", "wifi|wwan|none", "what the network reachability reports",
               [](const std::string& argument) {
                   // wifi and wwan map to their statuses and every other word to NotReachable;
                   // execute lets only none through as that other word.
                   const auto status = argument == "wifi"   ? net::NetworkStatus::ReachableViaWiFi
                                       : argument == "wwan" ? net::NetworkStatus::ReachableViaWWAN
                                                            : net::NetworkStatus::NotReachable;
                   net::Reachability::shared().setStatus(status);
                   return Result::success();
               });
    addCommand("push", "JSON", "a push notification arrives", [](const std::string& argument) {
        if (!ui::Application::shared().isRegisteredForRemoteNotifications()) {
            return Result::failure("push: not delivered, the app has not registered for pushes");
        }
        // Not checked here: execute refuses any argument that core::parseJson rejects, so the
        // dereference sees a parsed payload.
        svc::PushService::shared().deliverRemoteNotification(*core::parseJson(argument));
        return Result::success();
    });
    // What the person does in the next QQ sign-in windows.
    addCommand("qq", "ok OPENID NAME AVATAR_URL | cancel | fail",
               "what the person does in the next QQ sign-in", [](const std::string& argument) {
                   // Splits on spaces and tabs and drops empty words, so runs of spaces between
                   // words are allowed, and quotes have no meaning in this form.
                   std::vector<std::string> words;
                   for (size_t at = 0; at < argument.size();) {
                       const size_t end =
                           std::min(argument.find_first_of(" \t", at), argument.size());
                       if (end > at) {
                           words.push_back(argument.substr(at, end - at));
                       }
                       at = end + 1;
                   }
                   using Answer = svc::Share::LoginAnswer;
                   auto& share = svc::Share::shared();
                   // The first word is compared as written, so ok, cancel and fail must be lower
                   // case.
                   if (words.size() == 4 && words[0] == "ok") {
                       share.setLoginAnswer("qq", Answer::success({words[1], words[2], words[3]}));
                   } else if (words.size() == 1 && words[0] == "cancel") {
                       share.setLoginAnswer("qq", Answer::cancelled());
                   } else if (words.size() == 1 && words[0] == "fail") {
                       share.setLoginAnswer("qq", Answer::failed());
                   } else {
                       return Result::failure("qq takes ok OPENID NAME AVATAR_URL, cancel or fail");
                   }
                   return Result::success();
               });
    // The open photo or movie picker takes the file as a person's choice.
    addCommand("pick", "FILE", "answers the open photo or movie picker with the file",
               [this](const std::string& argument) {
                   // A quoted argument goes to pickFile as its unescaped body, a bare one as
                   // written.
                   auto text = parseTextArgument(argument);
                   if (auto why = svc::ImagePickerController::pickFile(text.quoted ? text.text
                                                                                   : argument)) {
                       return Result::failure("pick: " + *why);
                   }
                   (void)settle();
                   return Result::success();
               });
    // The phone in a person's hand: turning it, the headphones, the home button.
    addCommand(
        "turn", "portrait|upside-down|landscape-left|landscape-right|face-up|face-down",
        "the device turns", [](const std::string& argument) {
            // Static, so the name table is built once and shared by every call.
            static const std::pair<const char*, ui::DeviceOrientation> kOrientations[] = {
                {"portrait", ui::DeviceOrientation::Portrait},
                {"upside-down", ui::DeviceOrientation::PortraitUpsideDown},
                {"landscape-left", ui::DeviceOrientation::LandscapeLeft},
                {"landscape-right", ui::DeviceOrientation::LandscapeRight},
                {"face-up", ui::DeviceOrientation::FaceUp},
                {"face-down", ui::DeviceOrientation::FaceDown},
            };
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
    // Foreground also clears the notifications the push service lists, once the app has entered
    // it.
    addCommand("app", "background|foreground", "the home button, and the app opened again",
               [](const std::string& argument) {
                   auto& application = ui::Application::shared();
                   if (argument == "background") {
                       application.enterBackground();
                   } else if (argument == "foreground") {
                       application.enterForeground();
                       svc::PushService::shared().clearListedNotifications();
                   } else {
                       return Result::failure("app takes background or foreground");
                   }
                   return Result::success();
               });
    // Present without a handler: a host that removes them has its say in the message.
    for (auto& command : commands_) {
        // Only these three keep their entry when a host clears their handler; execute then reports
        // that nothing handles them.
        command.keptWithoutHandler =
            command.name == "network" || command.name == "push" || command.name == "pick";
    }
}

// Replaces or adds a command's handler, as a host customises the table. An existing entry gets the
// new handler, and new usage texts only when either text is non-empty. An empty handler removes
// the entry unless it is keptWithoutHandler. For an unknown command an empty handler is ignored,
// and a non-empty one appends the command at the end of the table.
void Driver::setHandler(const std::string& command, Handler handler, std::string arguments,
                        std::string summary) {
    auto it = std::find_if(commands_.begin(), commands_.end(),
                           [&](const Command& c) { return c.name == command; });
    if (it != commands_.end()) {
        it->handler = std::move(handler);
        if (!arguments.empty() || !summary.empty()) {
            it->arguments = std::move(arguments);
            it->summary = std::move(summary);
        }
        if (!it->handler && !it->keptWithoutHandler) {
            commands_.erase(it);
        }
        return;
    }
    if (handler) {
        commands_.push_back(
            {command, std::move(arguments), std::move(summary), std::move(handler)});
    }
}

// False both for an unknown command and for a kept entry that has no handler.
bool Driver::hasHandler(const std::string& command) const {
    const Command* entry = findCommand(command);
    return entry && entry->handler;
}

// The new alias goes to the front, so it is tried before the existing ones; pressKey still tries
// the character itself first.
void Driver::addKeyAlias(const std::string& character, const std::string& alias) {
    auto& aliases = keyAliases_[character];
    aliases.insert(aliases.begin(), alias);
}

// Without autoWait it runs one pass of the loop and reports whether the loop is idle after it.
// With autoWait it runs until idle or the settle limit. Every call in this file discards the
// result.
bool Driver::settle() const {
    auto& loop = core::RunLoop::main();
    if (!options_.autoWait) {
        loop.runOnce();
        return loop.isIdle();
    }
    return loop.runUntilIdle(options_.settleLimit);
}

std::string Driver::screen() const {
    return screenText();
}

// ---- aiming ----

std::optional<Refusal> Driver::blocked(const ScreenSnapshot& snapshot, const ScreenTarget& target,
                                       Point point) const {
    // Decides whether a touch at `point` would reach the target, in this order. A disabled target
    // is refused first, even one with a perform action. A perform target, such as a menu item,
    // needs no touch. A released view is gone, and otherwise the topmost view at the point
    // decides.
    if (!target.enabled) {
        return Refusal{Refusal::Kind::Disabled, "disabled"};
    }
    if (target.perform) {
        return std::nullopt;
    }
    auto view = target.view.lock();
    if (!view) {
        return Refusal{Refusal::Kind::Gone, "gone"};
    }
    auto hit = ui::TouchDispatch::hitTest(point);
    if (!hit) {
        return Refusal{Refusal::Kind::TakesNoTouches, "takes no touches"};
    }
    // Landing on the view itself or on anything inside it is a hit.
    if (hit == view || hit->isDescendantOf(view.get())) {
        return std::nullopt;
    }
    if (view->isDescendantOf(hit.get())) {
        // The touch stops at an ancestor: it passes through views that take no touches, or the
        // point lies outside a container's bounds on the way down.
        bool passesThrough = false;
        // Climbs from the target up to the hit ancestor, not including it. One view on the way
        // with interaction off explains why the touch stopped at the ancestor.
        for (View* v = view.get(); v && v != hit.get(); v = v->superviewPointer()) {
            passesThrough = passesThrough || !v->isUserInteractionEnabled();
        }
        // If every view on the way takes touches, the hit test stopped above for bounds, so the
        // target cannot be reached at this point.
        if (!passesThrough) {
            return Refusal{Refusal::Kind::OutsideContainer, "outside its container's bounds"};
        }
        // The finger lands on what holds it, as on a phone (a count on a row opens the row).
        if (target.control && !respondsToTap(snapshot, hit.get())) {
            return Refusal{Refusal::Kind::TakesNoTouches, "takes no touches"};
        }
        return std::nullopt;
    }
    // Any other topmost view covers the target, and its description goes into the refusal. This is
    // the only case here that gives a covered refusal, the kind tap, touchTag and back wait out.
    return Refusal::covered(snapshot.describe(hit.get()));
}

std::optional<Driver::Aim> Driver::aimAt(const ScreenSnapshot& snapshot, const std::string& text,
                                         int occurrence, Refusal& why) const {
    // Every target of every node whose name matches is a candidate, in the snapshot's node order.
    std::vector<const ScreenTarget*> candidates;
    for (const auto& node : snapshot.nodes()) {
        for (const auto& target : node.targets) {
            if (sameName(target.name, text)) {
                candidates.push_back(&target);
            }
        }
    }
    if (candidates.empty()) {
        // With no candidate at all, the snapshot explains why a view with a matching name is not
        // shown, for example scrolled away; otherwise it is plain not on screen.
        why = snapshot
                  .whyNotShown([&](const View& v) {
                      const auto names = namesOf(v);
                      return std::any_of(names.begin(), names.end(),
                                         [&](const std::string& n) { return sameName(n, text); });
                  })
                  .value_or(Refusal::notOnScreen());
        return std::nullopt;
    }
    if (occurrence > 0) {
        // The N-th match counts from 1 over all matches, whether reachable or blocked. With 2
        // matches, #3 fails with "there are only 2 on screen".
        if (static_cast<size_t>(occurrence) > candidates.size()) {
            why = {Refusal::Kind::NotOnScreen,
                   "there " + std::string(candidates.size() == 1 ? "is" : "are") + " only " +
                       std::to_string(candidates.size()) + " on screen"};
            return std::nullopt;
        }
        // With #N, only that one candidate is checked; its refusal is reported even when another
        // match could be reached.
        candidates = {candidates[static_cast<size_t>(occurrence - 1)]};
    }
    std::optional<Refusal> first;
    // Without #N, the first unblocked candidate wins. Otherwise the first refusal is reported, so
    // an earlier covered match explains the failure even when later ones fail for other reasons.
    for (const auto* target : candidates) {
        const Point point = aimPoint(*target);
        auto reason = blocked(snapshot, *target, point);
        // A non-control target such as a text also needs something at the aim point, or above it,
        // that responds to a tap.
        if (!reason && !target->control && !target->perform) {
            if (!respondsToTap(snapshot, ui::TouchDispatch::hitTest(point).get())) {
                reason = Refusal{Refusal::Kind::NotResponding, "nothing there responds to a tap"};
            }
        }
        if (!reason) {
            return Aim{*target, point};
        }
        if (!first) {
            first = reason;
        }
    }
    // candidates is non-empty here and each failed one set a reason, so first holds a value.
    why = *first;
    return std::nullopt;
}

std::optional<Driver::Aim> Driver::aimAtTag(const ScreenSnapshot& snapshot, int tag,
                                            Refusal& why) const {
    const ScreenNode* node = snapshot.findTag(tag);
    if (!node) {
        why = snapshot.whyNotShown([tag](const View& v) { return v.tag() == tag; })
                  .value_or(Refusal::notOnScreen());
        return std::nullopt;
    }
    auto view = node->view.lock();
    ScreenTarget target;
    target.view = view;
    target.rect = node->rect;
    // Any view that takes touches is treated as a control, so blocked refuses it at an ancestor
    // that does not respond to taps. A view that takes none is accepted at an ancestor.
    target.control = view->isUserInteractionEnabled();
    // Only a Control's enabled state is read.
    if (auto* control = dynamic_cast<const ui::Control*>(view.get())) {
        target.enabled = control->isEnabled();
    }
    // A tag is always aimed at the centre; aimPoint's dodging of controls applies only to named
    // targets.
    const Point point = node->rect.center();
    if (auto reason = blocked(snapshot, target, point)) {
        why = *reason;
        return std::nullopt;
    }
    return Aim{target, point};
}

Result Driver::touch(const Aim& aim, bool longPress) {
    // A perform target runs its action instead of a touch and fails when the action returns false.
    if (aim.target.perform) {
        const bool done = aim.target.perform();
        (void)settle();
        return done ? Result::success() : Result::failure("the menu item did nothing");
    }
    // A long press holds the finger down for options_.holdDuration of run-loop time before
    // lifting; a tap is one dispatch. Either way the loop settles before the result returns.
    if (longPress) {
        ui::TouchDispatch::touchDown(aim.point);
        core::RunLoop::main().runFor(options_.holdDuration);
        ui::TouchDispatch::touchUp(aim.point);
    } else {
        ui::TouchDispatch::tap(aim.point);
    }
    (void)settle();
    return Result::success();
}

// ---- commands ----

bool Driver::waitForCoverToGo(const Refusal& why, double deadline) const {
    // Waits only when the refusal is a cover and autoWait is on. It returns true after running up
    // to the next scheduled work, so the caller looks again; a cover with no work due before the
    // deadline ends the retry.
    if (!why.isCovered() || !options_.autoWait) {
        return false;
    }
    auto& loop = core::RunLoop::main();
    const double next = loop.nextWorkDeadline();
    if (next > deadline) {
        return false;
    }
    // Clamped at zero, so work that is already overdue just runs now.
    loop.runFor(std::max(0.0, next - core::Clock::shared()->now()));
    (void)settle();
    return true;
}

Result Driver::tap(const std::string& text, int occurrence) {
    // Names the target as it was asked for, for the messages, as "OK"#2.
    const std::string what =
        core::quoted(text) + (occurrence > 0 ? "#" + std::to_string(occurrence) : std::string());
    // A cover that goes by itself (a popup on its timer) is waited for, up to the settle limit.
    const double deadline = core::Clock::shared()->now() + options_.settleLimit;
    std::optional<Aim> aim;
    Refusal why;
    do {
        // Each round captures a fresh snapshot, since the screen changes while the loop runs.
        aim = aimAt(ScreenSnapshot::capture(), text, occurrence, why);
    } while (!aim && waitForCoverToGo(why, deadline));
    if (!aim) {
        return Result::failure("cannot tap " + what + ": " + why.text);
    }
    auto result = touch(*aim, false);
    if (!result) {
        // A failed touch, a perform action that did nothing, gets the same "cannot tap" prefix as
        // an aiming failure.
        result.message = "cannot tap " + what + ": " + result.message;
    }
    return result;
}

Result Driver::tapTag(int tag) {
    return touchTag(tag, false);
}

Result Driver::touchTag(int tag, bool longPress) {
    // Shares the retry-while-covered loop of tap; only the verb in the failure message differs
    // between tap and hold.
    const double deadline = core::Clock::shared()->now() + options_.settleLimit;
    std::optional<Aim> aim;
    Refusal why;
    do {
        aim = aimAtTag(ScreenSnapshot::capture(), tag, why);
    } while (!aim && waitForCoverToGo(why, deadline));
    if (!aim) {
        return Result::failure(std::string(longPress ? "cannot hold #" : "cannot tap #") +
                               std::to_string(tag) + ": " + why.text);
    }
    return touch(*aim, longPress);
}

Result Driver::hold(const std::string& text) {
    // Unlike tap, takes one snapshot and does not wait for covers, aims at centres rather than
    // through aimPoint, skips perform targets and takes no #N. The first unblocked match in node
    // order is held, else the first refusal is reported.
    const auto snapshot = ScreenSnapshot::capture();
    std::optional<Refusal> why;
    std::optional<Aim> aim;
    for (const auto& node : snapshot.nodes()) {
        for (const auto& target : node.targets) {
            if (!aim && !target.perform && sameName(target.name, text)) {
                if (auto reason = blocked(snapshot, target, target.rect.center())) {
                    // Keeps the first refusal and ignores later ones.
                    why = why ? why : reason;
                } else {
                    aim = Aim{target, target.rect.center()};
                }
            }
        }
    }
    if (!aim) {
        return Result::failure("cannot hold " + core::quoted(text) + ": " +
                               why.value_or(Refusal::notOnScreen()).text);
    }
    return touch(*aim, true);
}

Result Driver::holdTag(int tag) {
    return touchTag(tag, true);
}

Result Driver::pressKey(const std::string& character) {
    // Presses a key of a custom keypad, the keyboard's inputView, by the key's name. The character
    // itself is tried first, then its aliases in order; the first target with a matching name
    // decides, and a blocked key fails at once without trying further names.
    const auto snapshot = ScreenSnapshot::capture();
    const auto& input = ui::Keyboard::shared().inputView();
    // No input view, or one with no node in the snapshot, means no keypad.
    const ScreenNode* keypad = input ? snapshot.nodeFor(input.get()) : nullptr;
    if (!keypad) {
        return Result::failure("no keypad shows");
    }
    std::vector<std::string> names{character};
    if (auto it = keyAliases_.find(character); it != keyAliases_.end()) {
        names.insert(names.end(), it->second.begin(), it->second.end());
    }
    for (const auto& name : names) {
        for (const auto& target : keypad->targets) {
            if (target.name != name) {
                continue;
            }
            if (auto reason = blocked(snapshot, target, target.rect.center())) {
                return Result::failure("cannot press " + core::quoted(name) + ": " + reason->text);
            }
            ui::TouchDispatch::tap(target.rect.center());
            // The pause after each key lets the keypad react before the next press.
            core::RunLoop::main().runFor(options_.keyPause);
            return Result::success();
        }
    }
    // Names the key in the failure: the newline and delete characters by what they do, any other
    // character quoted.
    const std::string key = character == "\n"   ? "return key"
                            : character == "\b" ? "delete key"
                                                : "key " + core::quoted(character);
    return Result::failure("the keypad has no " + key);
}

namespace {

// The keys lie under whatever covers the keyboard (an alert over a comment box).
std::optional<Refusal> keyboardCover() {
    const auto& keyboard = ui::Keyboard::shared();
    auto host = keyboard.hostView();
    auto hit = ui::TouchDispatch::hitTest(keyboard.frame().center());
    // Nothing counts as a cover when the hit at the keyboard's centre is the keyboard's host or
    // inside it, or when either view is missing.
    if (!host || !hit || hit == host || hit->isDescendantOf(host.get())) {
        return std::nullopt;
    }
    // A popup that holds the field being typed into stands in front of the keyboard, as the
    // panel it slides up with: that is no cover.
    auto rootOf = [](const View* v) {
        while (v && v->superviewPointer()) {
            v = v->superviewPointer();
        }
        return v;
    };
    // The roots of the focused view and of the hit view are compared. A popup that shares its root
    // with the field is taken as the field's own panel.
    if (const auto* focused = dynamic_cast<const View*>(ui::Responder::current());
        focused && rootOf(focused) == rootOf(hit.get())) {
        return std::nullopt;
    }
    return Refusal{Refusal::Kind::Covered,
                   "the keyboard is covered by " + ScreenSnapshot::capture().describe(hit.get())};
}

}  // namespace

// Types each character by tapping custom keypad keys, or through the system keyboard when no input
// view shows. The text is split into code points, so one character outside the basic plane is one
// key press.
Result Driver::enterText(const std::string& text) {
    auto& keyboard = ui::Keyboard::shared();
    if (!keyboard.isVisible()) {
        return Result::failure("no keyboard shows");
    }
    if (keyboard.inputView()) {
        for (char32_t c : ui::toUtf32(text)) {
            if (auto r = pressKey(ui::toUtf8(std::u32string(1, c))); !r) {
                return r;
            }
        }
    } else {
        // The cover check is made once, for the system keyboard only; keypad keys are each checked
        // by blocked in pressKey.
        if (auto cover = keyboardCover()) {
            return Result::failure(cover->text);
        }
        for (char32_t c : ui::toUtf32(text)) {
            // Delete becomes pressDelete, and every other code point, newline included, goes
            // through type. Typing stops at the first character nothing accepts, and the earlier
            // ones stay typed.
            const bool typed = c == U'\b' ? keyboard.pressDelete()
                                          : keyboard.type(ui::toUtf8(std::u32string(1, c)));
            if (!typed) {
                return Result::failure("nothing takes the typing");
            }
        }
    }
    (void)settle();
    return Result::success();
}

Result Driver::fill(int tag, const std::string& text) {
    const std::string what = "#" + std::to_string(tag);
    // Takes the first node with the tag, a non-empty rect and a text input view.
    auto findInput = [tag](const ScreenSnapshot& snapshot) -> const ScreenNode* {
        for (const auto& node : snapshot.nodes()) {
            if (node.tag != tag || node.rect.isEmpty()) {
                continue;
            }
            if (auto view = node.view.lock(); view && isTextInput(*view)) {
                return &node;
            }
        }
        return nullptr;
    };
    auto snapshot = ScreenSnapshot::capture();
    std::shared_ptr<View> input;
    if (auto* node = findInput(snapshot)) {
        input = node->view.lock();
    } else {
        // Not in sight: a field scrolled away can be brought back; a hidden one cannot.
        std::shared_ptr<View> found;
        // Searches the views that are not shown for the first text input with the tag. A
        // ScrolledAway reason, or no reason at all, is the only case that lets fill go on and drag
        // the field into view.
        auto reason = snapshot.whyNotShown([&](const View& v) {
            if (v.tag() == tag && isTextInput(v) && !found) {
                found = const_cast<View&>(v).shared_from_this();
                return true;
            }
            return false;
        });
        if (!found || (reason && reason->kind != Refusal::Kind::ScrolledAway)) {
            return Result::failure("cannot fill " + what + ": " +
                                   (found ? reason.value_or(Refusal::notOnScreen()).text
                                          : std::string("no text field with that tag on screen")));
        }
        input = found;
    }

    // A field that already has the focus is not tapped again, even when it is out of sight.
    if (!input->isFirstResponder()) {
        // Drag the form to bring it in sight when it is scrolled away or under the keyboard,
        // then tap it.
        const auto& keyboard = ui::Keyboard::shared();
        const ScreenNode* node = findInput(snapshot);
        // The form is dragged when the field has no visible node, or when the keyboard covers the
        // field's centre.
        if (!node || (keyboard.isVisible() && keyboard.frame().contains(node->rect.center()))) {
            dragIntoSight(*input);
            snapshot = ScreenSnapshot::capture();
            node = findInput(snapshot);
        }
        if (!node) {
            return Result::failure("cannot fill " + what + ": scrolled out of sight");
        }
        ScreenTarget target;
        target.view = input;
        target.rect = node->rect;
        // A text input that is not a Control counts as enabled.
        target.enabled = !dynamic_cast<ui::Control*>(input.get()) ||
                         static_cast<ui::Control*>(input.get())->isEnabled();
        if (auto reason = blocked(snapshot, target, node->rect.center())) {
            return Result::failure("cannot fill " + what + ": " + reason->text);
        }
        ui::TouchDispatch::tap(node->rect.center());
        (void)settle();
        // The tap must really make the field the first responder.
        if (!input->isFirstResponder()) {
            return Result::failure("cannot fill " + what + ": it does not take the focus");
        }
    }

    if (auto cover = keyboardCover()) {
        return Result::failure("cannot fill " + what + ": " + cover->text);
    }
    // Clear what is there, one delete at a time.
    auto* textInput = dynamic_cast<ui::TextInput*>(input.get());
    // The guard allows one delete more than the field's character count. For "abc" the guard
    // starts at 4, four deletes may run, and a fifth round that still finds text fails with "its
    // text does not go away". The loop ends as soon as hasText turns false.
    for (size_t guard = ui::characterCount(currentText(*input)) + 1; textInput->hasText();
         --guard) {
        const std::string before = currentText(*input);
        if (guard == 0) {
            return Result::failure("cannot fill " + what + ": its text does not go away");
        }
        // Deletes with the keypad's delete key when a custom input view shows, else with the
        // system keyboard's delete.
        Result r = ui::Keyboard::shared().inputView() ? pressKey("\b")
                   : ui::Keyboard::shared().pressDelete()
                       ? Result::success()
                       : Result::failure("the keyboard does not delete");
        if (!r) {
            return Result::failure("cannot fill " + what + ": " + r.message);
        }
        // A delete that leaves the text unchanged fails at once rather than spending the guard.
        if (currentText(*input) == before) {
            return Result::failure("cannot fill " + what + ": delete does not shorten its text");
        }
    }
    if (auto r = enterText(text); !r) {
        return Result::failure("cannot fill " + what + ": " + r.message);
    }
    // The message reports the field's final text, read back from the field rather than what was
    // typed.
    return Result::success(what + " holds " + core::quoted(currentText(*input)));
}

Result Driver::type(const std::string& text) {
    // Needs a focused text input; the keyboard check and the typing are left to enterText.
    if (!focusedInput()) {
        return Result::failure("cannot type: nothing has the focus");
    }
    if (auto r = enterText(text); !r) {
        return Result::failure("cannot type: " + r.message);
    }
    return Result::success();
}

Result Driver::select(int component, const std::string& row) {
    const auto snapshot = ScreenSnapshot::capture();
    std::shared_ptr<ui::PickerView> picker;
    const ScreenNode* node = nullptr;
    // The first node of a picker is its own line; its wheels' lines follow it.
    for (const auto& n : snapshot.nodes()) {
        if ((picker = std::dynamic_pointer_cast<ui::PickerView>(n.view.lock()))) {
            node = &n;
            break;
        }
    }
    if (!picker) {
        return Result::failure("cannot select: no picker on screen");
    }
    ScreenTarget target;
    target.view = picker;
    target.rect = node->rect;
    // The picker must take a touch at its centre, as a person's finger would need.
    if (auto reason = blocked(snapshot, target, node->rect.center())) {
        return Result::failure("cannot select: the picker is " + reason->text);
    }
    if (component < 0 || component >= picker->numberOfComponents()) {
        return Result::failure("cannot select: the picker has no wheel " +
                               std::to_string(component));
    }
    const int rows = picker->numberOfRowsInComponent(component);
    // A row that parses as an integer is taken as an index, never as a title, so "3" selects the
    // fourth row even when some row is titled 3.
    std::optional<int> index = parseInt(row);
    if (!index) {
        // Otherwise the first row whose title matches by sameName is chosen.
        for (int r = 0; r < rows && !index; ++r) {
            if (sameName(picker->titleForRow(r, component), row)) {
                index = r;
            }
        }
        if (!index) {
            return Result::failure("cannot select: wheel " + std::to_string(component) +
                                   " has no row " + core::quoted(row));
        }
    }
    // Only a numeric index can fall out of range here; a title match is already within it.
    if (*index < 0 || *index >= rows) {
        return Result::failure("cannot select: wheel " + std::to_string(component) + " has " +
                               std::to_string(rows) + " rows");
    }
    // The success message quotes the title of the row the wheel now shows.
    picker->spinToRow(*index, component);
    (void)settle();
    return Result::success("wheel " + std::to_string(component) + " on " +
                           core::quoted(picker->titleForRow(*index, component)));
}

std::optional<Result> Driver::swipeAboveKeyboard(SwipeDirection direction,
                                                 std::optional<SwipeDirection> side) {
    // Swipes within the part of the top screen above a visible keyboard. It returns no value when
    // no keyboard shows, or when the top controller has no loaded view, and swipe then aims as
    // usual.
    auto top = ui::Application::shared().topViewController();
    if (!ui::Keyboard::shared().isVisible() || !top || !top->viewIfLoaded()) {
        return std::nullopt;
    }
    // The finger runs over the screen above the keyboard, never over its keys: it drags the
    // form (which may put the keyboard away) as a person's would.
    const auto& view = top->viewIfLoaded();
    const Rect area = aboveKeyboard(
        view->convertRect(view->bounds(), nullptr).intersection(ui::Screen::bounds()));
    // Less than 40 points above the keyboard is too little room to swipe in.
    if (area.height() < 40) {
        return Result::failure("cannot swipe: the keyboard covers the screen");
    }
    // A side moves vertical strokes to the left or right quarter; horizontal strokes always run at
    // mid-height.
    double x = area.center().x;
    if (side == SwipeDirection::Left) {
        x = area.minX() + area.width() / 4;
    } else if (side == SwipeDirection::Right) {
        x = area.minX() + area.width() * 3 / 4;
    }
    // Horizontal strokes stop 10 points short of each edge, or a quarter of the width when the
    // area is under 40 points wide.
    const double inset = std::min(10.0, area.width() / 4);
    const double y = area.center().y;
    // Vertical strokes run between 80% and 20% of the height, in the swipe's direction.
    const double low = area.minY() + area.height() * 0.8;
    const double high = area.minY() + area.height() * 0.2;
    Point from;
    Point to;
    switch (direction) {
        case SwipeDirection::Left:
            from = {area.maxX() - inset, y};
            to = {area.minX() + inset, y};
            break;
        case SwipeDirection::Right:
            from = {area.minX() + inset, y};
            to = {area.maxX() - inset, y};
            break;
        case SwipeDirection::Up:
            from = {x, low};
            to = {x, high};
            break;
        case SwipeDirection::Down:
            from = {x, high};
            to = {x, low};
            break;
    }
    // Ten steps over 0.25 s; a false return means nothing took the touch.
    if (!ui::TouchDispatch::swipe(from, to, 0.25, 10)) {
        return Result::failure("cannot swipe: nothing there takes touches");
    }
    (void)settle();
    return Result::success();
}

Result Driver::swipe(SwipeDirection direction, std::optional<int> tag,
                     std::optional<SwipeDirection> side, SwipeStroke stroke) {
    // Only a swipe with no tag and no name tries the area above the keyboard first.
    if (!tag && !stroke.across) {
        if (auto done = swipeAboveKeyboard(direction, side)) {
            return *done;
        }
    }
    const auto snapshot = ScreenSnapshot::capture();
    Rect area;
    if (tag) {
        Refusal why;
        // A tag is aimed through aimAtTag, so a covered or disabled tagged view refuses the swipe.
        auto aim = aimAtTag(snapshot, *tag, why);
        if (!aim) {
            return Result::failure("cannot swipe #" + std::to_string(*tag) + ": " + why.text);
        }
        area = aim->target.rect;
    } else if (stroke.across) {
        // A name picks the first non-perform target with a non-empty rect. Only a cover stops the
        // swipe, so a disabled or unresponsive view can still be swiped across.
        const ScreenTarget* found = nullptr;
        for (const auto& node : snapshot.nodes()) {
            for (const auto& target : node.targets) {
                if (!found && !target.perform && !target.rect.isEmpty() &&
                    sameName(target.name, *stroke.across)) {
                    found = &target;
                }
            }
        }
        const std::string what = "cannot swipe " + core::quoted(*stroke.across) + ": ";
        if (!found) {
            return Result::failure(what + "not on screen");
        }
        if (auto why = blocked(snapshot, *found, found->rect.center()); why && why->isCovered()) {
            return Result::failure(what + why->text);
        }
        area = found->rect;
    } else {
        // With no aim, the stroke spans the top screen's view within the screen, or the whole
        // screen when that view shows nothing.
        area = ui::Screen::bounds();
        if (auto top = ui::Application::shared().topViewController(); top && top->viewIfLoaded()) {
            const auto& view = top->viewIfLoaded();
            const Rect shown = view->convertRect(view->bounds(), nullptr).intersection(area);
            if (!shown.isEmpty()) {
                area = shown;
            }
        }
    }
    const double inset = std::min(10.0, area.width() / 4);
    Point middle = area.center();
    if (side == SwipeDirection::Left) {
        middle.x = area.minX() + area.width() / 4;
    } else if (side == SwipeDirection::Right) {
        middle.x = area.minX() + area.width() * 3 / 4;
    }
    const bool vertical = direction == SwipeDirection::Up || direction == SwipeDirection::Down;
    // Up and down without a side become page scrolls when a vertically scrolling view lies under
    // the middle, so one swipe moves one page at most.
    if (vertical && !side) {
        if (auto page = pageUnder(middle, area)) {
            return scrollByPage(*page, direction == SwipeDirection::Up);
        }
    }
    Point from;
    Point to;
    switch (direction) {
        case SwipeDirection::Left:
            from = {area.maxX() - inset, middle.y};
            to = {area.minX() + inset, middle.y};
            break;
        case SwipeDirection::Right:
            from = {area.minX() + inset, middle.y};
            to = {area.maxX() - inset, middle.y};
            break;
        case SwipeDirection::Up:
            from = {middle.x, area.minY() + area.height() * 0.8};
            to = {middle.x, area.minY() + area.height() * 0.2};
            break;
        case SwipeDirection::Down:
            from = {middle.x, area.minY() + area.height() * 0.2};
            to = {middle.x, area.minY() + area.height() * 0.8};
            break;
    }
    // Distance and fraction shorten horizontal strokes only; vertical strokes always run from 80%
    // to 20%.
    if (!vertical && (stroke.distance || stroke.fraction)) {
        // A shorter stroke ends where it says, from the same start.
        const double full = std::abs(to.x - from.x);
        // For an area 300 wide with a 10 point inset, the full stroke is 280: 50% asks for 150,
        // while 500 points is clamped to 280.
        const double length = std::clamp(
            stroke.distance ? *stroke.distance : *stroke.fraction * area.width(), 0.0, full);
        to.x = from.x + (to.x > from.x ? length : -length);
    }
    const double seconds = stroke.seconds.value_or(0.25);
    // About one step per 25 ms, kept between 10 and 400 steps: 1 s gives 40 steps, and 0.1 s gives
    // 4, raised to 10.
    const int steps = std::clamp(static_cast<int>(std::lround(seconds / 0.025)), 10, 400);
    if (!ui::TouchDispatch::swipe(from, to, seconds, steps)) {
        return Result::failure("cannot swipe: nothing there takes touches");
    }
    (void)settle();
    return Result::success();
}

std::optional<Driver::Page> Driver::pageUnder(Point point, const Rect& area) const {
    // Walks up from the view under the point to the first scroll view that scrolls vertically,
    // paging or not, and pairs it with its part visible in the area and above the keyboard.
    for (auto v = ui::TouchDispatch::hitTest(point); v; v = v->superview()) {
        auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(v);
        if (!scroll || !scroll->isScrollEnabled() || !scroll->canScrollVertically()) {
            continue;
        }
        Rect shown = scroll->convertRect(scroll->bounds(), nullptr).intersection(area);
        const auto& keyboard = ui::Keyboard::shared();
        if (keyboard.isVisible() && keyboard.frame().minY() < shown.maxY()) {
            shown = {shown.x(), shown.y(), shown.width(),
                     std::max(0.0, keyboard.frame().minY() - shown.y())};
        }
        // A visible part shorter than twice the pan's hysteresis ends the walk: no outer scroll
        // view is tried, and swipe falls back to a plain stroke.
        if (shown.height() < 2 * ui::PanGestureRecognizer::kHysteresis) {
            return std::nullopt;
        }
        return Page{scroll, shown};
    }
    return std::nullopt;
}

Result Driver::scrollByPage(const Page& page, bool up) {
    // The finger travels one page of what shows and rests before it lifts: the content moves
    // by that page and no further (a pull past the top still pulls to refresh).
    const double x = page.shown.center().x;
    // Stays one point inside the visible part at each end. A part from 100 to 600 gives low 599,
    // high 101 and a length of 498.
    const double low = page.shown.maxY() - 1;
    const double high = page.shown.minY() + 1;
    const double length = low - high;
    const Point from{x, up ? low : high};
    // An upward scroll moves the finger from low up by the length, ending at high; a downward one
    // does the reverse.
    const Point to{x, up ? low - length : high + length};
    auto& loop = core::RunLoop::main();
    if (!ui::TouchDispatch::touchDown(from)) {
        return Result::failure("cannot swipe: nothing there takes touches");
    }
    constexpr int kSteps = 10;
    // Stops moving once the dispatcher reports no touch in progress, and the rest and the lift are
    // then skipped.
    for (int i = 1; i <= kSteps && ui::TouchDispatch::isTouching(); ++i) {
        loop.runFor(0.025);
        const double f = static_cast<double>(i) / kSteps;
        ui::TouchDispatch::touchMove({from.x, from.y + (to.y - from.y) * f});
    }
    if (ui::TouchDispatch::isTouching()) {
        loop.runFor(0.15);  // longer than the velocity's window: the content does not fly on
        ui::TouchDispatch::touchMove(to);
        ui::TouchDispatch::touchUp(to);
    }
    (void)settle();
    return Result::success();
}

Result Driver::back() {
    // A cover that goes by itself (a notice on its timer) is waited for, as a tap waits.
    const double deadline = core::Clock::shared()->now() + options_.settleLimit;
    // Retries backOnce while it fails on a cover and waitForCoverToGo finds work due before the
    // deadline.
    for (;;) {
        std::optional<Refusal> cover;
        auto result = backOnce(cover);
        if (result || !cover || !waitForCoverToGo(*cover, deadline)) {
            return result;
        }
    }
}

Result Driver::backOnce(std::optional<Refusal>& cover, bool editingEnded) {
    const auto snapshot = ScreenSnapshot::capture();
    // The front-most screen: the navigation bar on screen belongs to its stack.
    auto top = ui::Application::shared().topViewController();
    std::shared_ptr<ui::NavigationBar> bar;
    // The first navigation bar in node order is taken as the front screen's.
    for (const auto& node : snapshot.nodes()) {
        if ((bar = std::dynamic_pointer_cast<ui::NavigationBar>(node.view.lock()))) {
            break;
        }
    }

    // What a person taps to go back, first found first: the way back of a popup in front of the
    // screen, the bar's back button, the bar's first left item where the screen puts its own
    // there, the screen's own back control.
    std::vector<std::pair<std::shared_ptr<View>, std::string>> controls;
    // Windows that come before the screen window in windows() order are searched, and the first
    // with its own back control is listed.
    for (const auto& window : ui::Application::shared().windows()) {
        if (window == ui::Application::shared().screenWindow()) {
            break;
        }
        if (auto own = window->backControl()) {
            controls.emplace_back(std::move(own), "the popup's way back");
            break;
        }
    }
    // When the bar shows no back button, its first left item stands in for it.
    if (bar && bar->showsBackButton()) {
        controls.emplace_back(bar->backButton(), "the back button");
    } else if (bar && !bar->leftItems().empty()) {
        controls.emplace_back(bar->viewForItem(*bar->leftItems().front()), "the back button");
    }
    // Climbs from the top controller through its parents, and the first with its own back control
    // is listed.
    for (auto screen = top; screen; screen = screen->parentViewController()) {
        if (auto own = screen->backControl()) {
            controls.emplace_back(std::move(own), "the screen's back button");
            break;
        }
    }
    std::string why;
    // The first control a touch can reach is tapped after editing ends. Otherwise the first
    // refusal becomes both the reason in the message and the reported cover.
    for (const auto& [control, name] : controls) {
        const ScreenNode* node = control ? snapshot.nodeFor(control.get()) : nullptr;
        ScreenTarget target;
        target.view = control;
        if (node && !node->rect.isEmpty()) {
            target.rect = node->rect;
        }
        if (auto* c = dynamic_cast<ui::Control*>(control.get())) {
            target.enabled = c->isEnabled();
        }
        std::optional<Refusal> reason;
        // A missing control, or one with no visible rect, is explained by the snapshot's reason
        // for not showing it.
        if (!control || target.rect.isEmpty()) {
            reason =
                snapshot.whyNotShown([raw = control.get()](const View& v) { return &v == raw; })
                    .value_or(Refusal::notOnScreen());
        } else {
            reason = blocked(snapshot, target, target.rect.center());
        }
        if (!reason) {
            endEditingForBack();
            return touch(Aim{target, target.rect.center()}, false);
        }
        if (why.empty()) {
            why = name + " is " + reason->text;
            cover = reason;
        }
    }

    // A keyboard that lifted the screen may have taken its back button out of sight: put it
    // away first, as the pan would, and look again.
    if (!editingEnded && focusedInput() && !(cover && cover->isCovered())) {
        endEditingForBack();
        (void)settle();
        cover.reset();
        return backOnce(cover, true);
    }

    // The back pan from the left edge, where the stack has a screen to go back to and the pan
    // would begin.
    auto navigation = top ? top->navigationController() : nullptr;
    // The back pan needs at least two controllers in the stack.
    if (!navigation || navigation->viewControllers().size() < 2) {
        return Result::failure("cannot go back: " +
                               (why.empty() ? std::string("no back button on screen")
                                            : why + " and nothing is behind this screen"));
    }
    auto pan = navigation->interactivePopGestureRecognizer();
    auto delegate = pan ? pan->delegate() : nullptr;
    // The pan must be enabled, and both the navigation controller and the pan's delegate, if it
    // has one, must let it begin.
    if (!pan || !pan->isEnabled() || !navigation->shouldBeginInteractivePop() ||
        (delegate && !delegate->gestureRecognizerShouldBegin(*pan))) {
        return Result::failure("cannot go back: " + (why.empty() ? std::string() : why + ", and ") +
                               "the back pan does not begin on this screen");
    }
    const auto& navigationView = navigation->viewIfLoaded();
    const Rect area = navigationView->convertRect(navigationView->bounds(), nullptr)
                          .intersection(ui::Screen::bounds());
    // The stroke runs from 2 points inside the left edge to 10 short of the right one, at
    // mid-height.
    const Point from{area.minX() + 2, area.center().y};
    const Point to{area.maxX() - 10, area.center().y};
    // The edge the finger starts from may lie under an alert, a sheet or a popup.
    auto hit = ui::TouchDispatch::hitTest(from);
    // The pan's start point must hit the navigation view or something inside it.
    if (!hit || (hit != navigationView && !hit->isDescendantOf(navigationView.get()))) {
        // A covered edge is reported through cover, so back waits for it as it waits for a covered
        // button.
        cover = hit ? Refusal::covered(snapshot.describe(hit.get()))
                    : Refusal{Refusal::Kind::TakesNoTouches, "takes no touches"};
        return Result::failure("cannot go back: " +
                               (why.empty() ? "the screen's edge is " + cover->text : why));
    }
    endEditingForBack();
    if (!ui::TouchDispatch::swipe(from, to, 0.25, 10)) {
        return Result::failure("cannot go back: the back pan finds nothing that takes touches");
    }
    (void)settle();
    return Result::success();
}

void Driver::endEditingForBack() const {
    // Going back puts the keyboard away first, as the back pan does when it begins.
    if (auto* focused = ui::Responder::current()) {
        focused->resignFirstResponder();
    }
}

Result Driver::wait(double seconds) {
    // The range check covers NaN too, since NaN compares false both ways.
    if (!(seconds >= 0 && seconds <= kMaximumWait)) {  // NaN fails both
        return Result::failure("wait takes 0 to " + ui::screenNumber(kMaximumWait) +
                               " seconds, not " + ui::screenNumber(seconds));
    }
    auto& loop = core::RunLoop::main();
    auto clock = core::Clock::shared();
    // On a clock that is not manual, the loop simply runs for the given time.
    if (!dynamic_cast<core::ManualClock*>(clock.get())) {
        loop.runFor(seconds);
        return Result::success();
    }
    // On a manual clock the time moves timer by timer, and stands still while a hold is held
    // (a movie's reader catching up), up to the real time a settle waits for a reply: a reader
    // on a busy machine may need more than `expect`'s few seconds, a dead one ends the wait.
    const double deadline = clock->now() + seconds;
    const auto realStart = std::chrono::steady_clock::now();
    // Each round on a manual clock runs one pass, then either waits briefly while a clock hold is
    // held, up to settleLimit of real time, or advances to the next timer or the deadline,
    // whichever comes first.
    for (;;) {
        loop.runOnce();
        const double realLeft =
            options_.settleLimit -
            std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
        // Once the real-time allowance is spent, a hold no longer stops the clock from being
        // advanced.
        if (core::ClockHold::anyHeld() && realLeft > 0) {
            (void)loop.runUntil([] { return !core::ClockHold::anyHeld(); },
                                std::min(realLeft, 0.05));
            continue;
        }
        const double now = clock->now();
        if (now >= deadline) {
            return Result::success();
        }
        // With now 10, deadline 12 and a timer due at 10.5, it runs 0.5 s and loops; the last
        // round runs to 12 and succeeds.
        loop.runFor(std::min(loop.nextDeadline(), deadline) - now);
    }
}

Result Driver::expect(const std::string& text) {
    if (text.empty()) {
        return Result::failure("expect takes a text");
    }
    // A plain substring search over the whole screen text, so part of a word matches.
    auto present = [&] { return screenText().find(text) != std::string::npos; };
    // Retried as the app goes on, until the settle limit of app time has passed (and, on a
    // manual clock, the real time replies may take).
    auto& loop = core::RunLoop::main();
    auto clock = core::Clock::shared();
    auto* manual = dynamic_cast<core::ManualClock*>(clock.get());
    const double deadline = clock->now() + options_.settleLimit;
    const auto realStart = std::chrono::steady_clock::now();
    // Real time allowed: expectTimeout on a manual clock, the settle limit otherwise.
    const double realLimit = manual ? options_.expectTimeout : options_.settleLimit;
    for (;;) {
        if (present()) {
            return Result::success();
        }
        const double left = deadline - clock->now();
        // The screen is checked once more after each step, so a text that appears on the last step
        // still succeeds.
        if (left <= 0) {
            break;
        }
        if (!manual) {
            (void)loop.runUntil(present, left);
            continue;
        }
        const double realLeft =
            realLimit -
            std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
        if (core::ClockHold::anyHeld() && realLeft > 0) {
            // Another thread's work comes first, as in `wait`.
            (void)loop.runUntil([&] { return present() || !core::ClockHold::anyHeld(); },
                                std::min(realLeft, 0.05));
        } else if (loop.nextDeadline() <= deadline) {
            // A timer due before the limit: the manual clock jumps to it and the screen is looked
            // at again.
            loop.runFor(std::max(0.0, loop.nextDeadline() - clock->now()));
        } else if (realLeft > 0) {
            // Nothing due before the limit: only work from other threads can change the screen.
            (void)loop.runUntil(present, std::min(realLeft, 0.05));
        } else {
            loop.runFor(left);  // the limit passes, as it would in real time
        }
    }
    return Result::failure("expected " + core::quoted(text) + " on screen");
}

// ---- the command table ----

namespace {

std::optional<SwipeDirection> parseDirection(std::string_view word) {
    if (word == "left") {
        return SwipeDirection::Left;
    }
    if (word == "right") {
        return SwipeDirection::Right;
    }
    if (word == "up") {
        return SwipeDirection::Up;
    }
    if (word == "down") {
        return SwipeDirection::Down;
    }
    return std::nullopt;
}

// Splits on spaces and tabs; runs of separators give no empty words.
std::vector<std::string_view> wordsOf(std::string_view s) {
    std::vector<std::string_view> words;
    for (size_t at = 0; at < s.size();) {
        const size_t end = std::min(s.find_first_of(" \t", at), s.size());
        if (end > at) {
            words.push_back(s.substr(at, end - at));
        }
        at = end + 1;
    }
    return words;
}

}  // namespace

// Adds a command at the end of the table. For an existing name it replaces only the handler,
// keeping the command's place and usage text.
void Driver::addCommand(std::string name, std::string arguments, std::string summary,
                        Handler handler) {
    auto it = std::find_if(commands_.begin(), commands_.end(),
                           [&](const Command& c) { return c.name == name; });
    if (it == commands_.end()) {
        commands_.push_back({std::move(name), std::move(arguments), std::move(summary), {}});
        it = std::prev(commands_.end());
    }
    it->handler = std::move(handler);
}

void Driver::addBuiltInCommands() {
    // Wraps each run* member so every built-in command takes its argument as text and calls back
    // into this Driver.
    auto add = [this](std::string name, std::string arguments, std::string summary,
                      Result (Driver::*run)(std::string_view)) {
        addCommand(std::move(name), std::move(arguments), std::move(summary),
                   [this, run](const std::string& arg) { return (this->*run)(arg); });
    };
    // The order of these calls is the order help prints them in.
    add("help", "", "this table, and the names that can be tapped on this screen",
        &Driver::runHelp);
    add("screen", "", "the screen text", &Driver::runScreen);
    add("tap", "TEXT | TEXT#N | \"TEXT\" | #TAG",
        "taps what shows TEXT (the N-th such), or the view with the tag", &Driver::runTap);
    add("hold", "TEXT | #TAG", "a long press: selects text and shows the edit menu",
        &Driver::runHold);
    add("fill", "#TAG TEXT", "focuses the field and replaces its text, key by key",
        &Driver::runFill);
    add("type", "TEXT", "types into the focused field (\\n: return, \\b: delete)",
        &Driver::runType);
    add("select", "COMPONENT ROW", "spins the picker's wheel to a row (number or title)",
        &Driver::runSelect);
    add("swipe",
        "up|down [#TAG|NAME] [left|right] | left|right [#TAG|NAME] [DISTANCE|N%] [SECONDSs]",
        "scrolls by a page at most, pulls to refresh, pages, goes back, seeks", &Driver::runSwipe);
    add("back", "",
        "goes back as a person does: a popup's own way out, the bar's back button, the "
        "screen's own, or the edge pan",
        &Driver::runBack);
    add("wait", "SECONDS", "lets exactly that much time pass (a movie playing)", &Driver::runWait);
    add("expect", "TEXT", "fails unless TEXT shows before the settle limit passes",
        &Driver::runExpect);
    add("quit", "", "ends the session", &Driver::runQuit);
}

// Linear search by exact name; the pointer stays valid only until commands_ changes.
const Driver::Command* Driver::findCommand(std::string_view name) const {
    const auto it = std::find_if(commands_.begin(), commands_.end(),
                                 [&](const Command& c) { return c.name == name; });
    return it == commands_.end() ? nullptr : &*it;
}

std::string Driver::help() const {
    // A usage wider than the column puts its summary on a line of its own.
    constexpr size_t kColumn = 32;
    std::string out = "commands:\n";
    for (const auto& c : commands_) {
        const std::string usage = c.arguments.empty() ? c.name : c.name + " " + c.arguments;
        const size_t width = ui::characterCount(usage);
        // The usage "tap TEXT" is 8 characters wide, so 24 spaces pad it to column 32. A usage of
        // 32 characters or more gets a newline and 34 spaces, which line its summary up under the
        // others after the two-space indent.
        out += "  " + usage +
               (width < kColumn ? std::string(kColumn - width, ' ')
                                : "\n" + std::string(kColumn + 2, ' ')) +
               c.summary + "\n";
    }
    // What a finger can reach now, by the names `tap` takes.
    const auto snapshot = ScreenSnapshot::capture();
    std::vector<std::string> names;
    std::vector<int> tags;
    for (const auto& node : snapshot.nodes()) {
        for (const auto& target : node.targets) {
            // Only names the screen text shows: a label only a screen reader hears, a field's
            // placeholder behind its text or a tab's picture would name what cannot be seen.
            const bool printed = target.perform ||
                                 node.line.find(core::quoted(target.name)) != std::string::npos ||
                                 node.line.find("<" + target.name + ">") != std::string::npos;
            Refusal why;
            // A name is listed once, and only when aimAt would tap it now.
            if (target.name.empty() || !printed ||
                std::find(names.begin(), names.end(), target.name) != names.end() ||
                !aimAt(snapshot, target.name, 0, why)) {
                continue;
            }
            names.push_back(target.name);
        }
        // Tags the screen text prints: a container's (a list's, a keypad key's) stays unnamed.
        if (node.tag != 0 && !node.line.empty() &&
            std::find(tags.begin(), tags.end(), node.tag) == tags.end()) {
            Refusal why;
            // Tags are likewise listed only when aimAtTag can reach them.
            if (aimAtTag(snapshot, node.tag, why)) {
                tags.push_back(node.tag);
            }
        }
    }
    out += "can be tapped here:";
    for (const auto& name : names) {
        out += " " + core::quoted(name);
    }
    for (int tag : tags) {
        out += " #" + std::to_string(tag);
    }
    return out + "\n";
}

Result Driver::runHelp(std::string_view) {
    return Result::success(help());
}

Result Driver::runScreen(std::string_view) {
    return Result::success();
}

Result Driver::runQuit(std::string_view) {
    quit_ = true;
    return Result::success();
}

Result Driver::runBack(std::string_view) {
    return back();
}

Result Driver::runTap(std::string_view arg) {
    if (arg.empty()) {
        return Result::failure("tap takes a text or #TAG");
    }
    // A #TAG is tried first, so a bare #12 is always a tag.
    if (auto tag = parseTag(arg)) {
        return tapTag(*tag);
    }
    auto text = parseTextArgument(arg);
    if (!text.valid) {
        return Result::failure("tap: unclosed quote or bad #N in " +
                               core::quoted(std::string(arg)));
    }
    // In a bare name, a trailing #N selects the N-th match unless some target on screen answers to
    // the whole text. tap Item#2 taps the second Item, but not while a target named Item#2 shows.
    if (!text.quoted) {
        // TEXT#N, unless something is named with the #N itself.
        const auto hash = text.text.rfind('#');
        // hash > 0 keeps a leading # from splitting off an empty name.
        if (hash != std::string::npos && hash > 0) {
            auto n = parseInt(std::string_view(text.text).substr(hash + 1));
            bool literal = false;
            const auto snapshot = ScreenSnapshot::capture();
            for (const auto& node : snapshot.nodes()) {
                for (const auto& target : node.targets) {
                    literal = literal || sameName(target.name, text.text);
                }
            }
            if (n && *n >= 1 && !literal) {
                return tap(text.text.substr(0, hash), *n);
            }
        }
    }
    // A quoted argument brings its own #N from parseTextArgument.
    return tap(text.text, text.occurrence);
}

Result Driver::runHold(std::string_view arg) {
    if (arg.empty()) {
        return Result::failure("hold takes a text or #TAG");
    }
    if (auto tag = parseTag(arg)) {
        return holdTag(*tag);
    }
    auto text = parseTextArgument(arg);
    if (!text.valid) {
        return Result::failure("hold: unclosed quote or bad #N in " +
                               core::quoted(std::string(arg)));
    }
    // hold takes no occurrence: the first reachable match is held.
    return hold(text.text);
}

Result Driver::runFill(std::string_view arg) {
    const auto gap = arg.find_first_of(" \t");
    // The first word must be #TAG. The rest, trimmed, is the text, and it may be empty, which just
    // clears the field.
    auto tag = parseTag(arg.substr(0, gap));
    if (!tag) {
        return Result::failure("fill takes #TAG and a text");
    }
    const std::string_view rest =
        gap == std::string_view::npos ? std::string_view{} : core::trimmed(arg.substr(gap));
    auto text = parseTextArgument(rest);
    if (!text.valid) {
        return Result::failure("fill: unclosed quote in " + core::quoted(std::string(rest)));
    }
    // A bare text still has its escapes applied, so a backslash-n in it types a newline.
    return fill(*tag, text.quoted ? text.text : unescape(rest));
}

Result Driver::runType(std::string_view arg) {
    auto text = parseTextArgument(arg);
    if (!text.valid) {
        return Result::failure("type: unclosed quote in " + core::quoted(std::string(arg)));
    }
    // Bare text is unescaped too, so a backslash-b deletes and a backslash-n presses return.
    return type(text.quoted ? text.text : unescape(arg));
}

Result Driver::runSelect(std::string_view arg) {
    const auto gap = arg.find_first_of(" \t");
    auto component = parseInt(arg.substr(0, gap));
    if (!component || gap == std::string_view::npos) {
        return Result::failure("select takes COMPONENT ROW");
    }
    // The first word is the wheel index. The rest, trimmed, is the row, with its quotes and
    // escapes removed when it is quoted.
    auto row = parseTextArgument(core::trimmed(arg.substr(gap)));
    return select(*component, row.text);
}

Result Driver::runSwipe(std::string_view arg) {
    const auto words = wordsOf(arg);
    std::optional<SwipeDirection> direction =
        words.empty() ? std::nullopt : parseDirection(words[0]);
    std::optional<int> tag;
    std::optional<SwipeDirection> side;
    SwipeStroke stroke;
    size_t i = 1;
    const bool vertical = direction == SwipeDirection::Up || direction == SwipeDirection::Down;
    // What the finger runs across: a tag, or a name as `tap` takes it (`swipe left banner`).
    auto strokeWord = [vertical](std::string_view word) {
        if (vertical) {
            return word == "left" || word == "right";
        }
        const auto body = word.substr(0, word.empty() ? 0 : word.size() - 1);
        return parseNumber<double>(word).has_value() ||
               ((word.ends_with('s') || word.ends_with('%')) && parseNumber<double>(body));
    };
    // A # word after the direction must be a valid tag, else the command is refused.
    if (direction && i < words.size() && words[i].starts_with('#')) {
        tag = parseTag(words[i++]);
        if (!tag) {
            direction.reset();
        }
    } else if (direction && i < words.size() && !strokeWord(words[i])) {
        stroke.across = std::string(words[i++]);
    }
    // Each later word sets one option, at most once; an unknown, repeated or out-of-range word
    // clears the direction and leads to the usage failure. swipe left banner 50% 0.5s swipes
    // across banner for half its width in half a second.
    for (; direction && i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (vertical && !side && (word == "left" || word == "right")) {
            side = parseDirection(word);
        } else if (!vertical && word.ends_with('s') && !stroke.seconds &&
                   parseNumber<double>(word.substr(0, word.size() - 1))) {
            stroke.seconds = parseNumber<double>(word.substr(0, word.size() - 1));
            // Seconds must lie in (0, 10], a fraction in (0, 1] (up to 100%), and a distance must
            // be above 0.
            if (!(*stroke.seconds > 0 && *stroke.seconds <= 10)) {
                direction.reset();
            }
        } else if (!vertical && word.ends_with('%') && !stroke.distance && !stroke.fraction &&
                   parseNumber<double>(word.substr(0, word.size() - 1))) {
            stroke.fraction = *parseNumber<double>(word.substr(0, word.size() - 1)) / 100;
            if (!(*stroke.fraction > 0 && *stroke.fraction <= 1)) {
                direction.reset();
            }
        } else if (!vertical && !stroke.distance && !stroke.fraction && parseNumber<double>(word)) {
            stroke.distance = parseNumber<double>(word);
            if (!(*stroke.distance > 0)) {
                direction.reset();
            }
        } else {
            direction.reset();
        }
    }
    if (!direction) {
        return Result::failure(
            "swipe takes up or down, an optional #TAG or name and an optional side (left or "
            "right), or left or right, an optional #TAG or name, an optional distance (points, "
            "or N% of the width) and an optional time (SECONDSs)");
    }
    return swipe(*direction, tag, side, stroke);
}

Result Driver::runWait(std::string_view arg) {
    // The whole argument must be a number; wait checks its range.
    auto seconds = parseNumber<double>(arg);
    return seconds ? wait(*seconds) : Result::failure("wait takes a number of seconds");
}

Result Driver::runExpect(std::string_view arg) {
    auto text = parseTextArgument(arg);
    // Bare text is matched as written, backslashes included.
    return expect(text.quoted ? text.text : std::string(arg));
}

Result Driver::execute(std::string_view rawLine) {
    const std::string_view line = core::trimmed(rawLine);
    // Blank lines and lines starting with # succeed without acting.
    if (line.empty() || line.front() == '#') {
        return Result::success();
    }
    // The command is the first word; the argument is the rest, trimmed, so spacing inside it is
    // kept.
    const auto space = line.find_first_of(" \t");
    const std::string command(line.substr(0, space));
    const std::string_view arg =
        space == std::string_view::npos ? std::string_view{} : core::trimmed(line.substr(space));
    const Command* entry = findCommand(command);
    if (!entry) {
        return Result::failure("unknown command " + core::quoted(command) +
                               " (help lists the commands)");
    }
    // Checked before the host's handler runs.
    if (command == "network" && arg != "wifi" && arg != "wwan" && arg != "none") {
        return Result::failure("network takes wifi, wwan or none");
    }
    // A push must parse as JSON and pick must have an argument, whichever handler is registered.
    if (command == "push" && !core::parseJson(arg)) {
        return Result::failure("push takes a JSON payload");
    }
    if (command == "pick" && arg.empty()) {
        return Result::failure("pick takes a file");
    }
    // A kept entry with no handler fails here with its own message rather than as an unknown
    // command.
    if (!entry->handler) {
        return Result::failure(command + ": nothing handles it here (no handler registered)");
    }
    // A finger on the home screen reaches only the notifications (tap).
    static constexpr std::string_view kTouchCommands[] = {"hold",   "fill",  "type",
                                                          "select", "swipe", "back"};
    // Commands outside this list, such as tap, wait, expect and app, still run in the background.
    if (ui::Application::shared().applicationState() == ui::ApplicationState::Background &&
        std::find(std::begin(kTouchCommands), std::end(kTouchCommands), command) !=
            std::end(kTouchCommands)) {
        return Result::failure("cannot " + command + ": " + std::string(kInBackground));
    }
    // A command acts on a settled app (`wait` alone lets exactly its time pass).
    if (command != "wait") {
        (void)settle();
    } else {
        // wait gets one run-loop pass instead of a settle, so none of its time is spent settling
        // beforehand.
        core::RunLoop::main().runOnce();
    }
    // The handler receives a copy of the trimmed argument.
    return entry->handler(std::string(arg));
}

}  // namespace driver
