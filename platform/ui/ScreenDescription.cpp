/*
 * Builds the shared pieces that describers put into screen-description lines. aim turns names into
 * targets, and the other functions format kinds, pictures, flags, numbers and texts that carry
 * attachments.
 */
#include "platform/ui/ScreenDescription.h"

#include <algorithm>
#include <charconv>

#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/View.h"

namespace ui {

void ScreenWriter::aim(ScreenNode& node, const View& view, const Rect& rect,
                       const std::vector<std::string>& names, bool control, bool enabled) {
    // Holds views into `names`, which outlives the loop. Empty and repeated names are skipped, so
    // {"OK", "", "OK"} gives one target.
    std::vector<std::string_view> seen;
    for (const auto& name : names) {
        if (name.empty() || std::find(seen.begin(), seen.end(), name) != seen.end()) {
            continue;
        }
        seen.push_back(name);
        ScreenTarget target;
        target.name = name;
        // The cast gives the non-const weak_from_this, which yields a weak_ptr<View> rather than a
        // weak_ptr<const View>.
        target.view = const_cast<View&>(view).weak_from_this();
        target.rect = rect;
        target.control = control;
        target.enabled = enabled;
        node.targets.push_back(std::move(target));
    }
}

std::string kindLine(std::string_view kind, const View& view) {
    std::string line(kind);
    if (view.tag() != 0) {
        line += " #" + std::to_string(view.tag());
    }
    return line;
}

std::string picture(std::string_view name) {
    return "<" + std::string(name) + ">";
}

void appendFlag(std::string& line, bool on, std::string_view flag) {
    if (on) {
        line += " [";
        line += flag;
        line += "]";
    }
}

// to_chars ignores the locale. General format with 6 digits turns 3.14159265 into "3.14159" and
// 10000000 into "1e+07".
std::string screenNumber(double value) {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    // The buffer is not null-terminated; result.ptr marks the end of what was written.
    return std::string(buffer, result.ptr);
}

std::string shownText(const AttributedString& text) {
    std::u32string out;
    const auto& characters = text.characters();
    for (size_t i = 0; i < characters.size(); ++i) {
        // Each attachment character becomes the <name> of the attachment at that index. A null
        // attachment gives an empty name, so it reads "<>".
        if (characters[i] == kAttachmentCharacter) {
            out += toUtf32(picture(attachmentName(text.attachmentAt(i).get())));
        } else {
            out += characters[i];
        }
    }
    return toUtf8(out);
}

std::string attachmentName(const TextAttachment* attachment) {
    if (!attachment) {
        return {};
    }
    if (attachment->image && !attachment->image->name().empty()) {
        return attachment->image->name();
    }
    return attachment->name;
}

std::string explicitLabel(const View& view) {
    // The qualified call skips virtual dispatch, so an override that derives a label from the
    // content is bypassed.
    return view.View::accessibilityLabel();
}

}  // namespace ui
