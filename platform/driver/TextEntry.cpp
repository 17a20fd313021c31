/*
 * Lets the driver type into the app. It fills a text input by its tag, types into whatever has the
 * focus, presses single keys and spins picker wheels. On the app's own keypad each character is a
 * tap at the centre of the matching key, found in a fresh snapshot by its name or an added alias.
 * On the system keyboard characters go straight to Keyboard::type or pressDelete. Every path first
 * uses missingKey to check that all of the text can be typed, so refused typing leaves the field
 * unchanged. keyboardCover refuses system-keyboard typing when something else stands over the
 * keyboard.
 */
#include "platform/core/RunLoop.h"
#include "platform/core/Text.h"
#include "platform/driver/Arguments.h"
#include "platform/driver/Driver.h"
#include "platform/driver/HitTest.h"
#include "platform/ui/Control.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Text.h"
#include "platform/ui/TouchDispatch.h"

namespace driver {

using ui::View;

namespace {

// The text of a TextInput, or empty for any other view; fill compares it before and after each
// delete.
std::string currentText(const View& input) {
    const auto* text = dynamic_cast<const ui::TextInput*>(&input);
    return text ? text->inputText() : std::string();
}

bool isTextInput(const View& view) {
    return dynamic_cast<const ui::TextInput*>(&view) != nullptr;
}

// The keys lie under whatever covers the keyboard (an alert over a comment box).
std::optional<Refusal> keyboardCover() {
    // Hit-tests the centre of the keyboard's frame. There is no cover when no view hosts the
    // keyboard, nothing is hit, or the hit view is the host or lies inside it.
    const auto& keyboard = ui::Keyboard::shared();
    auto host = keyboard.hostView();
    auto hit = ui::TouchDispatch::hitTest(keyboard.frame().center());
    if (!host || !hit || hit == host || hit->isDescendantOf(host.get())) {
        return std::nullopt;
    }
    // A popup that holds the field being typed into stands in front of the keyboard, as the
    // panel it slides up with: that is no cover.
    auto rootOf = [](const View* v) {
        // Climbs to the topmost superview, the root window the view belongs to.
        while (v && v->superviewPointer()) {
            v = v->superviewPointer();
        }
        return v;
    };
    // When the focused view and the hit view share a root, that root is the popup holding the
    // field, so it is not a cover.
    if (const auto* focused = dynamic_cast<const View*>(ui::Responder::current());
        focused && rootOf(focused) == rootOf(hit.get())) {
        return std::nullopt;
    }
    // Covered is the kind that Driver::waitForCoverToGo waits on, and describe names the covering
    // view the way a person would.
    return Refusal{Refusal::Kind::Covered,
                   "the keyboard is covered by " + ScreenSnapshot::capture().describe(hit.get())};
}

}  // namespace

// True only while the current responder is a TextInput; a focused view of any other kind does not
// count.
bool Driver::editingText() {
    return dynamic_cast<ui::TextInput*>(ui::Responder::current()) != nullptr;
}

// Each new alias goes in front, so the last alias added for a character is tried first. For
// example, adding "kbDelete" and then "del" for "\b" gives the order "\b", "del", "kbDelete".
void Driver::addKeyAlias(const std::string& character, const std::string& alias) {
    auto& aliases = keyAliases_[character];
    aliases.insert(aliases.begin(), alias);
}

std::optional<ScreenTarget> Driver::keyFor(const ScreenSnapshot& snapshot,
                                           const std::string& character) const {
    // There is no key when the app has no input view, or when its keypad is not on screen in this
    // snapshot.
    const auto& input = ui::Keyboard::shared().inputView();
    const ScreenNode* keypad = input ? snapshot.nodeFor(input.get()) : nullptr;
    if (!keypad) {
        return std::nullopt;
    }
    // The character itself is tried before its aliases. The first name matching any of the
    // keypad's targets wins.
    std::vector<std::string> names{character};
    if (auto it = keyAliases_.find(character); it != keyAliases_.end()) {
        names.insert(names.end(), it->second.begin(), it->second.end());
    }
    for (const auto& name : names) {
        for (const auto& target : keypad->targets) {
            if (target.name == name) {
                return target;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> Driver::missingKey(const std::string& text) const {
    if (!ui::Keyboard::shared().inputView()) {
        // Only the app's keypad can lack a key.
        return std::nullopt;  // the system keyboard types everything
    }
    const auto snapshot = ScreenSnapshot::capture();
    // Checks code point by code point, the same way enterText presses the keys. For example, "\n"
    // with no match gives "the keypad has no return key".
    for (char32_t c : ui::toUtf32(text)) {
        const std::string character = ui::toUtf8(std::u32string(1, c));
        if (!keyFor(snapshot, character)) {
            return "the keypad has no " + (character == "\n"   ? std::string("return key")
                                           : character == "\b" ? std::string("delete key")
                                                               : "key " + core::quoted(character));
        }
    }
    return std::nullopt;
}

Result Driver::pressKey(const std::string& character) {
    const auto snapshot = ScreenSnapshot::capture();
    // The keypad must have an input view and show in the snapshot; an input view that is off
    // screen counts as none.
    if (!ui::Keyboard::shared().inputView() ||
        !snapshot.nodeFor(ui::Keyboard::shared().inputView().get())) {
        return Result::failure("no keypad shows");
    }
    const auto key = keyFor(snapshot, character);
    if (!key) {
        return Result::failure(missingKey(character).value_or("the keypad has no such key"));
    }
    // Refuses a key that is disabled or covered at its centre, before any touch is sent.
    if (auto reason = blocked(snapshot, *key, key->rect.center())) {
        return Result::failure("cannot press " + core::quoted(key->name) + ": " + reason->text);
    }
    ui::TouchDispatch::tap(key->rect.center());
    // Runs the loop for the key pause so the app handles each press before the next one.
    core::RunLoop::main().runFor(options_.keyPause);
    return Result::success();
}

Result Driver::enterText(const std::string& text) {
    auto& keyboard = ui::Keyboard::shared();
    if (!keyboard.isVisible()) {
        return Result::failure("no keyboard shows");
    }
    // Nothing is typed unless all of it can be.
    if (auto missing = missingKey(text)) {
        return Result::failure(*missing);
    }
    if (keyboard.inputView()) {
        for (char32_t c : ui::toUtf32(text)) {
            if (auto r = pressKey(ui::toUtf8(std::u32string(1, c))); !r) {
                return r;
            }
        }
    } else {
        // The cover check is only needed on the system keyboard, because on the keypad pressKey
        // checks each key with blocked.
        if (auto cover = keyboardCover()) {
            return Result::failure(cover->text);
        }
        for (char32_t c : ui::toUtf32(text)) {
            // "\b" stands for delete. A false result means nothing took the character, and the
            // characters before it stay typed.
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
    // Finds the first node in text order with the tag, a non-empty rect and a TextInput behind it.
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
        // The matcher records only the first text input with the tag. If `found` stays null,
        // nothing in the roots' trees matches.
        auto reason = snapshot.whyNotShown([&](const View& v) {
            if (v.tag() == tag && isTextInput(v) && !found) {
                found = const_cast<View&>(v).shared_from_this();
                return true;
            }
            return false;
        });
        // Fails when no such input exists, or when the reason is anything other than scrolled away
        // (hidden, faded, covered, off screen, background). A found field with no reason goes on.
        if (!found || (reason && reason->kind != Refusal::Kind::ScrolledAway)) {
            return Result::failure("cannot fill " + what + ": " +
                                   (found ? reason.value_or(Refusal::notOnScreen()).text
                                          : std::string("no text field with that tag on screen")));
        }
        input = found;
    }

    // A field that already has the focus is neither dragged nor tapped again.
    if (!input->isFirstResponder()) {
        // Drag the form to bring it in sight when it is scrolled away or under the keyboard,
        // then tap it.
        const auto& keyboard = ui::Keyboard::shared();
        const ScreenNode* node = findInput(snapshot);
        // Drags when the field is not in the snapshot, or when its centre lies inside the visible
        // keyboard's frame. The snapshot is then taken again so the node and its rect are current.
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
        // An input that is not a Control counts as enabled.
        target.enabled = !dynamic_cast<ui::Control*>(input.get()) ||
                         static_cast<ui::Control*>(input.get())->isEnabled();
        if (auto reason = blocked(snapshot, target, node->rect.center())) {
            return Result::failure("cannot fill " + what + ": " + reason->text);
        }
        ui::TouchDispatch::tap(node->rect.center());
        (void)settle();
        // The tap may land and still leave the focus elsewhere; in that case nothing is cleared or
        // typed.
        if (!input->isFirstResponder()) {
            return Result::failure("cannot fill " + what + ": it does not take the focus");
        }
    }

    // Checked after focusing, because the tap may have brought up the keyboard or the cover.
    if (auto cover = keyboardCover()) {
        return Result::failure("cannot fill " + what + ": " + cover->text);
    }
    // Clear what is there, one delete at a time, once all of the text can be typed: a refused
    // fill leaves the field as it was.
    auto* textInput = dynamic_cast<ui::TextInput*>(input.get());
    // Prefixes "\b" when there is text to clear, so a keypad without a delete key refuses before
    // anything changes.
    if (auto missing = missingKey((textInput->hasText() ? "\b" : "") + text)) {
        return Result::failure("cannot fill " + what + ": " + *missing);
    }
    // The guard allows the text's character count plus one deletes. For example, "12.5" allows 5
    // deletes, and a fifth still-needed delete makes guard 0 and fails.
    for (size_t guard = ui::characterCount(currentText(*input)) + 1; textInput->hasText();
         --guard) {
        const std::string before = currentText(*input);
        if (guard == 0) {
            return Result::failure("cannot fill " + what + ": its text does not go away");
        }
        // Deletes through the keypad's delete key when an input view shows, else through the
        // system keyboard.
        Result r = ui::Keyboard::shared().inputView() ? pressKey("\b")
                   : ui::Keyboard::shared().pressDelete()
                       ? Result::success()
                       : Result::failure("the keyboard does not delete");
        if (!r) {
            return Result::failure("cannot fill " + what + ": " + r.message);
        }
        // A delete that leaves the text unchanged fails at once instead of using up the guard.
        if (currentText(*input) == before) {
            return Result::failure("cannot fill " + what + ": delete does not shorten its text");
        }
    }
    if (auto r = enterText(text); !r) {
        return Result::failure("cannot fill " + what + ": " + r.message);
    }
    // Reports the text the field holds afterwards, read back from it rather than taken from
    // `text`.
    return Result::success(what + " holds " + core::quoted(currentText(*input)));
}

Result Driver::type(const std::string& text) {
    if (!editingText()) {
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
        // Only the first picker in text order is used; its own line comes before its wheels'.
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
    // Refuses a covered or out-of-sight picker before the wheel and row are checked.
    if (auto reason = blocked(snapshot, target, node->rect.center())) {
        return Result::failure("cannot select: the picker is " + reason->text);
    }
    if (component < 0 || component >= picker->numberOfComponents()) {
        return Result::failure("cannot select: the picker has no wheel " +
                               std::to_string(component));
    }
    const int rows = picker->numberOfRowsInComponent(component);
    // A row that parses as a number is taken as an index. For example, "3" picks row 3, not a row
    // titled "3".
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
    // A parsed index must also lie in 0 to rows-1; any name match already does.
    if (*index < 0 || *index >= rows) {
        return Result::failure("cannot select: wheel " + std::to_string(component) + " has " +
                               std::to_string(rows) + " rows");
    }
    // Spins the wheel, settles, and reports the title now on that row.
    picker->spinToRow(*index, component);
    (void)settle();
    return Result::success("wheel " + std::to_string(component) + " on " +
                           core::quoted(picker->titleForRow(*index, component)));
}

}  // namespace driver
