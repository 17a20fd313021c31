#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/driver/Refusal.h"
#include "platform/driver/ScreenText.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ScrollView.h"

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

// How far and how fast a sideways swipe goes: `distance` points, or `fraction` of the view's
// width, in `seconds`; unset: across the view in 0.25 s.
struct SwipeStroke {
    // The element the finger runs across, by a name as `tap` takes it; unset: the screen (or
    // the view of the swipe's tag).
    std::optional<std::string> across;
    std::optional<double> distance;
    std::optional<double> fraction;
    std::optional<double> seconds;
};

// Acts on the screen as a person would, through the same paths a finger takes: hit-testing from
// the front, gesture recognisers, controls' events, table selection, the keyboard.
//
// Auto-waiting: before each command and after each action the main run loop runs until the app
// is idle (core::RunLoop::isIdle: no request it waits on in flight, no animation, transition or
// loading overlay, no one-shot timer due within half a second), up to Options::settleLimit
// seconds of app time. On a manual clock (tests) that is virtual time and takes no real time
// beyond the replies'; on the system clock (the host) it is real time. A script therefore needs
// no `wait` line except where time itself matters (a movie playing).
//
// The commands (execute() takes one line; the typed methods do the same):
//   screen                        the screen text (see ScreenText.h)
//   tap TEXT | tap TEXT#N         the element named TEXT (its text, title or picture name; the
//                                 N-th such element in the order of the screen text); a text in
//                                 double quotes is taken literally ("a#1")
//   tap #TAG                      the view with that tag
//   hold TEXT | hold #TAG         a long press (0.6 s): focuses a field or an editable text
//                                 view, or selects read-only text, and shows the edit menu
//   fill #TAG TEXT                focuses the field and replaces its text through its input
//                                 view: the app's keypad (key by key) or the system keyboard;
//                                 a field scrolled away or under the keyboard is reached as a
//                                 person does: the finger drags its form, then taps it. A text
//                                 the keypad has no keys for is refused before the field
//                                 changes
//   type TEXT                     enters TEXT into the focused field the same way ("\n": return)
//   select COMPONENT ROW          spins the front-most picker's wheel to a row (a row number
//                                 from 0, or the row's title)
//   swipe up|down [#TAG|NAME] [left|right]
//                                 scrolls the scroll view under the finger by one visible page
//                                 at most (the finger stops before it lifts, so nothing flies
//                                 past), or pulls to refresh; with a side, the finger runs along
//                                 that half's middle (a player's volume and brightness); a view
//                                 is refused when something covers its middle, or that half's;
//                                 with the keyboard up the finger runs above it, over the form
//   swipe left|right [#TAG|NAME] [DISTANCE] [SECONDSs]
//                                 a finger across the screen or a view (paging, back swipe, a
//                                 player's seek); the view by its tag or by a name as `tap`
//                                 takes it (`swipe left banner`); DISTANCE in points ("80") or
//                                 of the view's width ("30%"), in SECONDS ("1s"; 0.25 s unless
//                                 given). A stroke of a DISTANCE is a drag that stops there
//                                 before the finger lifts (a page stays unless it went past
//                                 half); one across flies on (a flick turns a page)
//   back                          one back action, the one a person has: the way out that a
//                                 popup in front of the screen names (Window::backControl),
//                                 else the navigation bar's back button (or the first left
//                                 item where the screen puts its own there), else the
//                                 screen's own back control
//                                 (ViewController::backControl), else the back pan from the
//                                 left edge where the stack allows it; the keyboard goes first.
//                                 An action sheet in front is left by its way out (取消); a
//                                 way back that faded out (a playing movie's controls) is
//                                 brought back by a tap on what it faded over, then taken.
//                                 Where none is possible it says why
//   wait SECONDS                  lets exactly that much time pass (0 to kMaximumWait seconds);
//                                 on a manual clock, time stands still while a core::ClockHold
//                                 is held (up to Options::settleLimit real seconds)
//   expect TEXT                   fails unless TEXT occurs in the screen text within the
//                                 settle limit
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
//   app background|foreground     the home button, and the app opened again; in the
//                                 background the screen is the home screen with the
//                                 notifications that came meanwhile (a tap on one opens the
//                                 app with it) and nothing of the app can be touched
//   quit                          ends the session (quitRequested())
//   help                          the commands, and the names that can be tapped here
//
// A tap refuses, in one line, what a finger could not do: "cannot tap "登录": covered by
// alert "提示"", "... hidden", "... disabled", "... not on screen". A cover that may go by itself
// (work is due on the run loop, such as a popup's own time-out) is waited for first, up to the
// settle limit. Under an alert (or a sheet, but for `back`) every other command of a finger is
// refused alike: "cannot swipe: covered by alert "提示"". A text in double quotes is read the one
// way in every command (readText, readWords: escapes inside, "" the empty text).
class Driver {
  public:
    // The longest `wait`: longer (or endless) waits are refused rather than hang a script.
    static constexpr double kMaximumWait = 3600;

    struct Options {
        // Auto-waiting (see above). Off, a command only runs what is due now: for measuring
        // what the settling costs.
        bool autoWait = true;
        // The longest settle, and the longest `expect` retries, in seconds of app time.
        double settleLimit = 10.0;
        // Between two keys of the app's keypad.
        double keyPause = 0.1;
        // How long a long press holds.
        double holdDuration = 0.6;
        // On a manual clock, how long (real seconds) `expect` also waits for work from other
        // threads to reach the screen before it fails.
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
                 std::optional<SwipeDirection> side = std::nullopt, SwipeStroke stroke = {});
    Result back();
    Result wait(double seconds);
    Result expect(const std::string& text);
    // Lets the app settle (the auto-wait); true when it is idle.
    bool settle() const;
    bool quitRequested() const { return quit_; }
    // The command table, then the names (and tags) a finger can reach on the screen now.
    std::string help() const;

    // Commands provided by the host: a replacement for "network" (wifi|wwan|none), "push" (a
    // JSON payload, checked before the handler runs) or "pick" (a file), or a command of its own
    // (with its arguments and one line for `help`). Replaces an earlier handler; an empty
    // handler removes it.
    void setHandler(const std::string& command, Handler handler, std::string arguments = {},
                    std::string summary = {});
    bool hasHandler(const std::string& command) const;

    // Keys of the app's keypad that enter a character without a key of that title, or stand for
    // return ("\n") and delete ("\b"): `alias` is the key's title or picture name. "." is typed
    // with "·"; delete is "⌫", "Delete" or "delete"; return is "Return" or "return", unless set.
    void addKeyAlias(const std::string& character, const std::string& alias);

  private:
    // The work is split by job, one file each (docs/ARCHITECTURE.md has the map).

    // Commands.cpp: the command table, in the order `help` lists it; execute() dispatches from
    // here, and each built-in command's run* reads its arguments.
    struct Command {
        std::string name;
        std::string arguments;
        std::string summary;
        Handler handler;
        bool keptWithoutHandler = false;
    };
    void addCommand(std::string name, std::string arguments, std::string summary, Handler handler);
    void addBuiltInCommands();
    const Command* findCommand(std::string_view name) const;
    // Why a command of a finger cannot reach the screen at all: the app in the background, or an
    // alert or a sheet in front of it (one that `back` does not leave); none when it can.
    std::optional<Refusal> fingerKeptFromScreen(std::string_view command) const;
    Result runHelp(std::string_view arg);
    Result runScreen(std::string_view arg);
    Result runQuit(std::string_view arg);
    Result runBack(std::string_view arg);
    Result runTap(std::string_view arg);
    Result runHold(std::string_view arg);
    Result runFill(std::string_view arg);
    Result runType(std::string_view arg);
    Result runSelect(std::string_view arg);
    Result runSwipe(std::string_view arg);
    Result runWait(std::string_view arg);
    Result runExpect(std::string_view arg);

    // DeviceCommands.cpp: the world around the app (network, push, pick, qq, turn, headphones,
    // app), which the host may replace.
    void addDeviceCommands();

    // HitTest.cpp: what a name or a tag reaches, and whether a finger can act on it.
    struct Aim {
        ScreenTarget target;
        ui::Point point;
    };
    // The target named `text` that a finger can reach, or why none can.
    std::optional<Aim> aimAt(const ScreenSnapshot& snapshot, const std::string& text,
                             int occurrence, Refusal& why) const;
    // The view with `tag` where a finger at its middle (with `side`, the middle of that half)
    // reaches it, or why none can.
    std::optional<Aim> aimAtTag(const ScreenSnapshot& snapshot, int tag, Refusal& why,
                                std::optional<SwipeDirection> side = std::nullopt) const;
    // Why a finger at `point` would not reach the target; none when it would.
    std::optional<Refusal> blocked(const ScreenSnapshot& snapshot, const ScreenTarget& target,
                                   ui::Point point) const;

    // Touch.cpp: tap and hold.
    Result touch(const Aim& aim, bool longPress);
    // A tap, or with `longPress` a hold, on the view with `tag`.
    Result touchTag(int tag, bool longPress);
    // `aim` on fresh snapshots until it finds a target, waiting for a cover to go meanwhile.
    std::optional<Aim> aimWaitingForCover(
        const std::function<std::optional<Aim>(const ScreenSnapshot&, Refusal&)>& aim,
        Refusal& why) const;

    // TextEntry.cpp: fill, type, the app's keypad and the system keyboard, a picker's wheel.
    Result enterText(const std::string& text);
    Result pressKey(const std::string& character);
    // The key of the app's keypad that enters `character` (by its title or an alias), or none.
    std::optional<ScreenTarget> keyFor(const ScreenSnapshot& snapshot,
                                       const std::string& character) const;
    // The first character of `text` the keypad shown has no key for, as a person would say it;
    // none when all can be typed (or the system keyboard shows).
    std::optional<std::string> missingKey(const std::string& text) const;
    // Whether a text field or view has the focus.
    static bool editingText();

    // Gestures.cpp: swipes, scrolling by a page, dragging a form.
    // The scroll view under a finger at `point` that scrolls vertically, and what of it shows
    // within `area` above the keyboard.
    struct Page {
        std::shared_ptr<ui::ScrollView> scroll;
        ui::Rect shown;
    };
    std::optional<Page> pageUnder(ui::Point point, const ui::Rect& area) const;
    Result scrollByPage(const Page& page, bool up);
    // A swipe across the screen while the keyboard shows runs above it, as long and as fast as
    // `stroke` says; none otherwise.
    std::optional<Result> swipeAboveKeyboard(SwipeDirection direction,
                                             std::optional<SwipeDirection> side,
                                             const SwipeStroke& stroke);
    // A finger from `from` to `to` in `seconds`, then the settle; with `stops`, it rests there
    // before it lifts, so that nothing flies on.
    Result swipeAlong(ui::Point from, ui::Point to, double seconds, bool stops = false);
    // Drags the form around `view` until the view stands in sight above the keyboard, as a
    // person reaches a field; whether it does.
    static bool dragIntoSight(ui::View& view);

    // Back.cpp: the one back a person has.
    // One try at going back; `cover` says why the first way back failed, when one did.
    Result backOnce(std::optional<Refusal>& cover, bool editingEnded = false,
                    bool revealed = false);
    // Taps what `faded` faded over (its nearest ancestor on screen that a tap acts on), as a
    // person brings a player's controls back; whether a finger could.
    bool tapToReveal(const ScreenSnapshot& snapshot, const ui::View& faded);
    void endEditingForBack() const;

    // Settle.cpp (with settle, wait and expect).
    // Lets app time pass to the next piece of work due before `deadline` when the target is
    // covered (the cover may go by itself); false when there is none to wait for.
    bool waitForCoverToGo(const Refusal& why, double deadline) const;

    Options options_;
    std::vector<Command> commands_;
    std::map<std::string, std::vector<std::string>> keyAliases_;
    bool quit_ = false;
};

}  // namespace driver
