#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/driver/ScreenText.h"
#include "platform/ui/Geometry.h"

namespace driver {

// What a command did: ok (with a short note, possibly empty) or the reason it failed, in one
// line. A dropped result would hide a failure.
struct [[nodiscard]] Result {
    bool ok = true;
    std::string message;

    static Result success(std::string message = {}) { return {true, std::move(message)}; }
    static Result failure(std::string message) { return {false, std::move(message)}; }
    explicit operator bool() const { return ok; }
};

enum class SwipeDirection { Left, Right, Up, Down };

// Acts on the screen as a person would, through the same paths a finger takes: hit-testing from
// the front, gesture recognisers, controls' events, table selection, the keyboard. Between steps
// the main run loop runs for a person's pace, so animations and transitions complete: on a
// manual clock (tests) that is virtual time and takes no real time; on the system clock (the
// host) it is real time.
//
// The commands (execute() takes one line; the typed methods do the same):
//   screen                        the screen text (see ScreenText.h)
//   tap TEXT | tap TEXT#N         the element named TEXT (its text, title or picture name; the
//                                 N-th such element in the order of the screen text); a text in
//                                 double quotes is taken literally ("a#1")
//   tap #TAG                      the view with that tag
//   hold TEXT | hold #TAG         a long press (0.6 s): selects text and shows the edit menu
//   fill #TAG TEXT                focuses the field and replaces its text through its input
//                                 view: the app's keypad (key by key) or the system keyboard;
//                                 a field scrolled away or under the keyboard is reached as a
//                                 person does: the finger drags its form, then taps it
//   type TEXT                     enters TEXT into the focused field the same way ("\n": return)
//   select COMPONENT ROW          spins the front-most picker's wheel to a row (a row number
//                                 from 0, or the row's title)
//   swipe left|right|up|down [#TAG] [left|right]   a finger across the screen or a view
//                                 (paging, back swipe, scrolling, pull to refresh); with a side,
//                                 an upward or downward finger runs along that half's middle
//                                 (a player's volume and brightness); with the keyboard up the
//                                 finger runs above it, over the form
//   back                          one back action, the one a person has: the navigation bar's
//                                 back button (or the first left item where the screen puts
//                                 its own there), else the screen's own back control
//                                 (ViewController::backControl), else the back pan from the
//                                 left edge where the stack allows it; the keyboard goes first.
//                                 Where none is possible it says why
//   wait SECONDS                  lets the run loop run (0 to kMaximumWait seconds)
//   expect TEXT                   fails unless TEXT occurs in the screen text
//   network wifi|wwan|none        what net::Reachability reports
//   push JSON                     a push payload, delivered by svc::PushService as the system
//                                 does (in front while the app is active, else in the background)
//   pick FILE                     answers the open photo or movie picker with the file (a
//                                 path, or one in double quotes)
//   qq ok OPENID NAME AVATAR_URL | qq cancel | qq fail
//                                 what the person does in the next QQ sign-in windows
//   turn portrait|upside-down|landscape-left|landscape-right|face-up|face-down
//                                 the device turns (the interface follows where the screen on
//                                 top allows it)
//   headphones in|out             headphones plugged in or pulled out (media::AudioSession)
//   app background|foreground     the home button, and the app opened again
//   quit                          ends the session (quitRequested())
//
// A tap refuses, in one line, what a finger could not do: "cannot tap "登录": covered by
// alert "提示"", "... hidden", "... disabled", "... not on screen".
class Driver {
  public:
    // The longest `wait`: longer (or endless) waits are refused rather than hang a script.
    static constexpr double kMaximumWait = 3600;

    struct Options {
        // Run-loop time after a tap, a key press sequence, back and select: covers a single tap
        // that waits for a double tap (0.35 s) and the push, pop and modal animations.
        double settle = 0.5;
        // Between two keys of the app's keypad.
        double keyPause = 0.1;
        // After a swipe: deceleration, paging and the interactive pop finish.
        double swipeSettle = 1.0;
        // How long a long press holds.
        double holdDuration = 0.6;
        // How long (real seconds) `expect` waits for work from other threads (replies) to reach
        // the screen before it fails. Timers do not run meanwhile on a manual clock.
        double expectTimeout = 3.0;
    };

    // A handler for a command the host provides (network, push, pick, or a command of its own).
    // It gets the rest of the command line.
    using Handler = std::function<Result(const std::string& argument)>;

    Driver();
    explicit Driver(Options options);
    // Its command handlers act on this driver.
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    const Options& options() const { return options_; }
    Options& options() { return options_; }

    // Runs one command line.
    Result execute(std::string_view line);

    // The commands.
    std::string screen() const;
    Result tap(const std::string& text, int occurrence = 0);  // occurrence from 1; 0: any
    Result tapTag(int tag);
    Result hold(const std::string& text);
    Result holdTag(int tag);
    Result fill(int tag, const std::string& text);
    Result type(const std::string& text);
    Result select(int component, const std::string& row);
    // With `side` (Left or Right), a vertical swipe runs along the middle of that half.
    Result swipe(SwipeDirection direction, std::optional<int> tag = std::nullopt,
                 std::optional<SwipeDirection> side = std::nullopt);
    Result back();
    Result wait(double seconds);
    Result expect(const std::string& text);
    bool quitRequested() const { return quit_; }

    // Commands provided by the host: a replacement for "network" (wifi|wwan|none), "push" (a
    // JSON payload, checked before the handler runs) or "pick" (a file), or a command of its own.
    // Replaces an earlier handler; an empty handler removes it.
    void setHandler(const std::string& command, Handler handler);
    bool hasHandler(const std::string& command) const;

    // Keys of the app's keypad that enter a character without a key of that title, or stand for
    // return ("\n") and delete ("\b"): `alias` is the key's title or picture name. "." is typed
    // with "·"; delete is "⌫", "Delete" or "delete"; return is "Return" or "return", unless set.
    void addKeyAlias(const std::string& character, const std::string& alias);

  private:
    struct Aim {
        ScreenTarget target;
        ui::Point point;
    };
    // The target named `text` that a finger can reach, or why none can.
    std::optional<Aim> aimAt(const ScreenSnapshot& snapshot, const std::string& text,
                             int occurrence, std::string& why) const;
    std::optional<Aim> aimAtTag(const ScreenSnapshot& snapshot, int tag, std::string& why) const;
    // Why a finger at the target's centre would not reach it; none when it would.
    std::optional<std::string> blocked(const ScreenSnapshot& snapshot, const ScreenTarget& target,
                                       ui::Point point) const;
    Result touch(const Aim& aim, bool longPress);
    // A tap, or with `longPress` a hold, on the view with `tag`.
    Result touchTag(int tag, bool longPress);
    Result enterText(const std::string& text);
    void endEditingForBack() const;
    // A swipe across the screen while the keyboard shows runs above it; none otherwise.
    std::optional<Result> swipeAboveKeyboard(SwipeDirection direction,
                                             std::optional<SwipeDirection> side);
    Result pressKey(const std::string& character);
    void settle(double seconds) const;

    Options options_;
    std::map<std::string, Handler> handlers_;
    std::map<std::string, std::vector<std::string>> keyAliases_;
    bool quit_ = false;
};

}  // namespace driver
