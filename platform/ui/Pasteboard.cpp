#include "platform/ui/Pasteboard.h"

#include "platform/core/ServiceSlot.h"

namespace ui {

Pasteboard& Pasteboard::general() {
    return core::serviceSlot<Pasteboard>.get("Pasteboard",
                                             [] { return std::make_shared<Pasteboard>(); });
}

// Copying one kind replaces what was there, as a new copy does.
void Pasteboard::setString(std::string text) {
    string_ = std::move(text);
    image_.reset();
    ++changes_;
}

void Pasteboard::setImage(std::shared_ptr<Image> image) {
    image_ = std::move(image);
    string_.reset();
    ++changes_;
}

void Pasteboard::clear() {
    string_.reset();
    image_.reset();
    ++changes_;
}

}  // namespace ui
