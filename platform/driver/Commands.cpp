/*
 * Builds the driver's command table and runs script lines against it. execute trims a line, skips
 * blanks and # comments, finds the command, checks the arguments of a few host commands, settles
 * the app, refuses commands of a finger while the app is in the background or an alert is in
 * front, and passes the trimmed argument to the handler. The run* methods read that argument with
 * the Arguments helpers and call the driver's actions; help prints the table together with what
 * can be tapped now.
 */
#include <algorithm>

#include "platform/core/Json.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/driver/Arguments.h"
#include "platform/driver/Driver.h"
#include "platform/driver/HitTest.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Text.h"

namespace driver {

Driver::Driver() : Driver(Options{}) {}

// Built-ins are added first and addCommand appends new names, so help lists them ahead of the
// device commands; a device command with a built-in's name would replace its handler in place.
Driver::Driver(Options options) : options_(options) {
    addBuiltInCommands();
    // Keys of the app's keypad that stand for a character of another title (see pressKey).
    keyAliases_["."] = {"·"};
    keyAliases_["\b"] = {"⌫", "Delete", "delete"};
    keyAliases_["\n"] = {"Return", "return"};
    addDeviceCommands();
}

// An existing entry keeps its usage and summary unless a new one of either is given. An empty
// handler removes the entry unless it is marked keptWithoutHandler, and for an unknown name adds
// nothing.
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
        // An entry kept without a handler still shows in help, and execute answers it with
        // "nothing handles it here".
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

// False both for an unknown name and for an entry kept without a handler.
bool Driver::hasHandler(const std::string& command) const {
    const Command* entry = findCommand(command);
    return entry && entry->handler;
}

std::string Driver::screen() const {
    return screenText();
}

// Unlike setHandler, an existing name keeps its place, usage and summary and always takes the new
// handler, even an empty one; only a new name is appended with the given texts.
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
    // Wraps a member function as a Handler; the handler captures this, so it runs on the Driver
    // that built the table.
    auto add = [this](std::string name, std::string arguments, std::string summary,
                      Result (Driver::*run)(std::string_view)) {
        addCommand(std::move(name), std::move(arguments), std::move(summary),
                   [this, run](const std::string& arg) { return (this->*run)(arg); });
    };
    add("help", "", "this table, and the names that can be tapped on this screen",
        &Driver::runHelp);
    add("screen", "", "the screen text", &Driver::runScreen);
    add("tap", "TEXT | TEXT#N | \"TEXT\" | #TAG",
        "taps what shows TEXT (the N-th such), or the view with the tag", &Driver::runTap);
    add("hold", "TEXT | #TAG",
        "a long press: focuses a field or a text box, or selects read-only text, and shows the "
        "edit menu",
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
        "goes back as a person does: a sheet's 取消, a popup's own way out, the bar's back "
        "button, the screen's own (brought back by a tap where it faded), or the edge pan",
        &Driver::runBack);
    add("wait", "SECONDS", "lets exactly that much time pass (a movie playing)", &Driver::runWait);
    add("expect", "TEXT", "fails unless TEXT shows before the settle limit passes",
        &Driver::runExpect);
    add("quit", "", "ends the session", &Driver::runQuit);
}

// addCommand and setHandler reuse an entry of the same name, so the first match is the only one.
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
        out += "  " + usage +
               (width < kColumn ? std::string(kColumn - width, ' ')
                                : "\n" + std::string(kColumn + 2, ' ')) +
               c.summary + "\n";
    }
    // What a finger can reach now, by the names `tap` takes.
    const auto snapshot = ScreenSnapshot::capture();
    std::vector<std::string> names;
    std::vector<int> tags;
    // A name is listed once, only if the screen text prints it or its target has perform set, and
    // aimAt can reach it now.
    for (const auto& node : snapshot.nodes()) {
        for (const auto& target : node.targets) {
            // Only names the screen text shows: a label only a screen reader hears, a field's
            // placeholder behind its text or a tab's picture would name what cannot be seen.
            const bool printed = target.perform ||
                                 node.line.find(core::quoted(target.name)) != std::string::npos ||
                                 node.line.find("<" + target.name + ">") != std::string::npos;
            Refusal why;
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
            // A tag is listed only where aimAtTag can reach it.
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

// Succeeds with no text; its only effect is the settle execute runs before every handler except
// wait's.
Result Driver::runScreen(std::string_view) {
    return Result::success();
}

Result Driver::runQuit(std::string_view) {
    // Only the flag is set; ending the session is left to whoever reads quit_.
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
    // A tag is tried before any text, so a text that is itself "#12" needs quotes.
    if (auto tag = parseTag(arg)) {
        return tapTag(*tag);
    }
    auto text = parseTextArgument(arg);
    if (!text.valid) {
        return Result::failure("tap: unclosed quote or bad #N in " +
                               core::quoted(std::string(arg)));
    }
    // A bare "Item#2" taps the second "Item" unless a target on screen is named "Item#2" itself;
    // "Save#0" or "A#x" stay whole names, since N must be a number of 1 or more.
    if (!text.quoted) {
        // TEXT#N, unless something is named with the #N itself.
        const auto hash = text.text.rfind('#');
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
    // A quoted text brings its own #N; a bare one passes occurrence 0.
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
    return hold(text.text);
}

Result Driver::runFill(std::string_view arg) {
    // The first blank separates the tag from the text, which is trimmed and read with bare
    // escapes: "fill #3 a\nb" types a return between a and b, and "fill #3" alone fills the empty
    // text.
    const auto gap = arg.find_first_of(" \t");
    auto tag = parseTag(arg.substr(0, gap));
    if (!tag) {
        return Result::failure("fill takes #TAG and a text");
    }
    const std::string_view rest =
        gap == std::string_view::npos ? std::string_view{} : core::trimmed(arg.substr(gap));
    auto text = readText(rest, true);
    if (!text) {
        return Result::failure("fill: an unclosed quote, or more after it, in " +
                               core::quoted(std::string(rest)));
    }
    return fill(*tag, *text);
}

Result Driver::runType(std::string_view arg) {
    // Bare text has its escapes read too, so "type abc\n" ends with a return.
    auto text = readText(arg, true);
    if (!text) {
        return Result::failure("type: an unclosed quote, or more after it, in " +
                               core::quoted(std::string(arg)));
    }
    return type(*text);
}

Result Driver::runSelect(std::string_view arg) {
    const auto gap = arg.find_first_of(" \t");
    auto component = parseInt(arg.substr(0, gap));
    // The component must be a whole number followed by a blank; the row after it is read without
    // bare escapes and handed on as text.
    if (!component || gap == std::string_view::npos) {
        return Result::failure("select takes COMPONENT ROW");
    }
    auto row = readText(core::trimmed(arg.substr(gap)));
    if (!row) {
        return Result::failure("select takes COMPONENT ROW (a row's title in quotes, closed)");
    }
    return select(*component, *row);
}

Result Driver::runSwipe(std::string_view arg) {
    // Words that cannot be read leave the list empty, so the command fails with the usage below.
    const auto read = readWords(arg);
    const std::vector<TextArgument> words = read.value_or(std::vector<TextArgument>{});
    // A word in quotes is a name, never a direction, a tag or a stroke.
    auto bare = [&words](size_t i) -> std::optional<std::string_view> {
        if (i >= words.size() || words[i].quoted) {
            return std::nullopt;
        }
        return words[i].text;
    };
    std::optional<SwipeDirection> direction = bare(0) ? parseDirection(*bare(0)) : std::nullopt;
    std::optional<int> tag;
    std::optional<SwipeDirection> side;
    SwipeStroke stroke;
    size_t i = 1;
    const bool vertical = direction == SwipeDirection::Up || direction == SwipeDirection::Down;
    // What the finger runs across: a tag, or a name as `tap` takes it (`swipe left banner`).
    auto strokeWord = [vertical](std::string_view word) {
        // For up or down only a side describes the stroke; for left or right a number, Ns or N%
        // does. So "swipe up 50" runs across something named "50", while "swipe left 50" is a
        // distance.
        if (vertical) {
            return word == "left" || word == "right";
        }
        const auto body = word.substr(0, word.empty() ? 0 : word.size() - 1);
        return parseNumber<double>(word).has_value() ||
               ((word.ends_with('s') || word.ends_with('%')) && parseNumber<double>(body));
    };
    // A second word starting with # must be a tag: "#x" fails the whole command rather than naming
    // something.
    if (direction && bare(i) && bare(i)->starts_with('#')) {
        tag = parseTag(*bare(i++));
        if (!tag) {
            direction.reset();
        }
    } else if (direction && i < words.size() && !(bare(i) && strokeWord(*bare(i)))) {
        // A quoted second word is always a name, even "left" or "50".
        stroke.across = words[i++].text;
    }
    // Each remaining word must be bare and sets one thing once. A repeated or unknown word, a
    // distance after N%, a time outside 0 to 10 seconds, a fraction over 100% or a distance of 0
    // or less fails the command. "swipe left banner 50% 0.5s" runs across banner, half the width,
    // in half a second.
    for (; direction && i < words.size(); ++i) {
        if (!bare(i)) {
            direction.reset();
            break;
        }
        const std::string_view word = *bare(i);
        if (vertical && !side && (word == "left" || word == "right")) {
            side = parseDirection(word);
        } else if (!vertical && word.ends_with('s') && !stroke.seconds &&
                   parseNumber<double>(word.substr(0, word.size() - 1))) {
            stroke.seconds = parseNumber<double>(word.substr(0, word.size() - 1));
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
    // parseNumber takes the whole argument, so "2s" or an empty argument fails.
    auto seconds = parseNumber<double>(arg);
    return seconds ? wait(*seconds) : Result::failure("wait takes a number of seconds");
}

// `"Total" 12` has text after its quote, so readText refuses it and the line is expected as
// written, quotes included.
Result Driver::runExpect(std::string_view arg) {
    // A line of the screen may begin with a quoted text and go on: read as written.
    return expect(readText(arg).value_or(std::string(arg)));
}

Result Driver::execute(std::string_view rawLine) {
    const std::string_view line = core::trimmed(rawLine);
    // A line starting with # is a comment, so a bare "#12" never reaches tap; the command must
    // come first.
    if (line.empty() || line.front() == '#') {
        return Result::success();
    }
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
    if (command == "push" && !core::parseJson(arg)) {
        return Result::failure("push takes a JSON payload");
    }
    if (command == "pick" && arg.empty()) {
        return Result::failure("pick takes a file");
    }
    if (!entry->handler) {
        return Result::failure(command + ": nothing handles it here (no handler registered)");
    }
    // A command acts on a settled app (`wait` alone lets exactly its time pass).
    if (command != "wait") {
        (void)settle();
    } else {
        // wait turns the run loop once instead of settling, so no settle time is added before its
        // own.
        core::RunLoop::main().runOnce();
    }
    // Checked after settling, so a cover that went away meanwhile does not refuse the command.
    if (auto why = fingerKeptFromScreen(command)) {
        return Result::failure("cannot " + (command == "back" ? "go back" : command) + ": " +
                               why->text);
    }
    // The handler gets the argument already trimmed.
    return entry->handler(std::string(arg));
}

std::optional<Refusal> Driver::fingerKeptFromScreen(std::string_view command) const {
    // `tap` aims at what is in front (a notification, an alert's button) and says itself what
    // covers its target; the other commands of a finger act on the screen beneath.
    static constexpr std::string_view kTouchCommands[] = {"hold",   "fill",  "type",
                                                          "select", "swipe", "back"};
    // tap, screen, help, wait, expect, quit and host commands are absent from the list and pass
    // unchecked.
    if (std::find(std::begin(kTouchCommands), std::end(kTouchCommands), command) ==
        std::end(kTouchCommands)) {
        return std::nullopt;
    }
    auto& application = ui::Application::shared();
    // The background is checked first, so it is reported even when an alert is up too.
    if (application.applicationState() == ui::ApplicationState::Background) {
        return Refusal{Refusal::Kind::InBackground, std::string(kInBackground)};
    }
    // An alert stays until it is answered; a sheet is left by its way out, which back takes.
    const auto alerts = application.alerts();
    // back is let through only when the front alert has a back control; otherwise any alert
    // refuses, described by its view.
    if (alerts.empty() || (command == "back" && alerts.front()->backControl())) {
        return std::nullopt;
    }
    const auto snapshot = ScreenSnapshot::capture();
    return Refusal::covered(snapshot.describe(alerts.front()->viewIfLoaded().get()));
}

}  // namespace driver
