/*
 * Keeps per-state titles, attributed titles, title colours, pictures and background pictures in
 * maps keyed by the state's bits, and resolves the value for any state through lookup's fallback
 * order. Each setter, a state change and a tint change run updateContent, which pushes the
 * resolved title, colour and picture into the title label and image view and then calls
 * layoutContent. layoutContent places the picture, then the title right after it, inside the
 * bounds less the content insets, following the content alignments, and then moves each one by its
 * own insets. describe writes the button into the screen description from its current title and
 * picture.
 */
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/core/Text.h"
#include "platform/ui/ScreenDescription.h"

namespace ui {

namespace {

// Maps are keyed by the raw bits of the state, so a combined state such as selected plus
// highlighted is a key of its own, distinct from either flag alone.
std::uint32_t key(ControlState state) {
    return static_cast<std::uint32_t>(state);
}

// Moves the rectangle by left minus right and by top minus bottom, keeping its size: insets of
// left 4 and right 0 shift it 4 to the right, while left 4 and right 4 leave it where it was.
Rect shifted(const Rect& r, const EdgeInsets& insets) {
    return {r.x() + insets.left - insets.right, r.y() + insets.top - insets.bottom, r.width(),
            r.height()};
}

}  // namespace

Button::Button(Rect frame, ButtonType type)
    : Control(frame),
      type_(type),
      titleLabel_(ui::make<Label>()),
      imageView_(ui::make<ImageView>()) {
    titleLabel_->setFont(Font::system(15));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    addSubview(imageView_);
    addSubview(titleLabel_);
    // Fills the label and image view from the still empty maps and lays them out, so a fresh
    // button already shows the fallback title colour for its type.
    updateContent();
}

template <typename T>
std::optional<T> Button::lookup(const std::map<std::uint32_t, T>& values,
                                ControlState state) const {
    // The exact state, then the state without the highlight, then disabled, selected and
    // highlighted alone (in that order of weight), then normal.
    const std::uint32_t exact = key(state);
    // When the state lacks a flag, that flag's slot repeats the exact key and finds nothing new.
    // Example: selected plus highlighted tries that combination, then selected, then the exact key
    // again, then selected, then highlighted, then normal; the first key present wins.
    const std::uint32_t order[] = {
        exact,
        exact & ~key(ControlState::Highlighted),
        has(state, ControlState::Disabled) ? key(ControlState::Disabled) : exact,
        has(state, ControlState::Selected) ? key(ControlState::Selected) : exact,
        has(state, ControlState::Highlighted) ? key(ControlState::Highlighted) : exact,
        key(ControlState::Normal),
    };
    for (std::uint32_t k : order) {
        if (auto it = values.find(k); it != values.end()) {
            return it->second;
        }
    }
    // Reached only when no candidate has a value, normal included; callers turn this into an empty
    // title, a null picture or the type's default colour.
    return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, ControlState state) {
    // An empty optional removes the state's own value, so that state falls back again; the other
    // setters do the same with an empty optional or a null picture.
    if (title) {
        titles_[key(state)] = std::move(*title);
    } else {
        titles_.erase(key(state));
    }
    updateContent();
}

std::optional<std::string> Button::titleForState(ControlState state) const {
    return lookup(titles_, state);
}

void Button::setAttributedTitle(std::optional<AttributedString> title, ControlState state) {
    if (title) {
        attributedTitles_[key(state)] = std::move(*title);
    } else {
        attributedTitles_.erase(key(state));
    }
    updateContent();
}

std::optional<AttributedString> Button::attributedTitleForState(ControlState state) const {
    return lookup(attributedTitles_, state);
}

void Button::setTitleColor(std::optional<Color> color, ControlState state) {
    if (color) {
        titleColors_[key(state)] = *color;
    } else {
        titleColors_.erase(key(state));
    }
    updateContent();
}

Color Button::titleColorForState(ControlState state) const {
    if (auto c = lookup(titleColors_, state)) {
        return *c;
    }
    // With no colour for this state or any fallback, a system button uses the tint, or light gray
    // when disabled, and a custom button uses white.
    if (type_ == ButtonType::System) {
        return has(state, ControlState::Disabled) ? Color::lightGray() : tint_;
    }
    return Color::white();
}

void Button::setImage(std::shared_ptr<Image> image, ControlState state) {
    if (image) {
        images_[key(state)] = std::move(image);
    } else {
        images_.erase(key(state));
    }
    updateContent();
}

std::shared_ptr<Image> Button::imageForState(ControlState state) const {
    return lookup(images_, state).value_or(nullptr);
}

void Button::setBackgroundImage(std::shared_ptr<Image> image, ControlState state) {
    if (image) {
        backgrounds_[key(state)] = std::move(image);
    } else {
        backgrounds_.erase(key(state));
    }
    updateContent();
}

std::shared_ptr<Image> Button::backgroundImageForState(ControlState state) const {
    return lookup(backgrounds_, state).value_or(nullptr);
}

std::string Button::currentTitle() const {
    // An attributed title, found through its own fallbacks, wins over any plain title, which
    // matches what updateContent puts into the label.
    if (auto attributed = attributedTitleForState(state())) {
        return attributed->string();
    }
    return titleForState(state()).value_or("");
}

Color Button::currentTitleColor() const {
    return titleColorForState(state());
}

std::shared_ptr<Image> Button::currentImage() const {
    return imageForState(state());
}

std::shared_ptr<Image> Button::currentBackgroundImage() const {
    return backgroundImageForState(state());
}

std::string Button::currentImageName() const {
    auto image = currentImage();
    return image ? image->name() : std::string();
}

// Inset changes only move the subviews; the label's text and colour stay as they are.
void Button::setContentEdgeInsets(const EdgeInsets& insets) {
    contentInsets_ = insets;
    layoutContent();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets) {
    titleInsets_ = insets;
    layoutContent();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets) {
    imageInsets_ = insets;
    layoutContent();
}

// The tint feeds titleColorForState's fallback for system buttons, so the label colour has to be
// pushed again, not just laid out.
void Button::setTintColor(const Color& color) {
    tint_ = color;
    updateContent();
}

// The shown title, colour and picture all depend on the state, so every state change refreshes
// them.
void Button::stateDidChange() {
    updateContent();
}

void Button::contentAlignmentDidChange() {
    layoutContent();
}

void Button::updateContent() {
    if (auto attributed = attributedTitleForState(state())) {
        titleLabel_->setAttributedText(*attributed);
    } else {
        titleLabel_->setText(titleForState(state()).value_or(""));
    }
    titleLabel_->setTextColor(currentTitleColor());
    imageView_->setImage(currentImage());
    layoutContent();
}

Size Button::sizeThatFits(Size) const {
    // An empty label counts as zero size; the passed size, the title insets and the image insets
    // play no part.
    const Size title = titleLabel_->text().empty() ? Size{} : titleLabel_->sizeThatFits({});
    auto image = currentImage();
    const Size picture = image ? image->size() : Size{};
    // Title and picture sit side by side, so their widths add up with the left and right content
    // insets, while the height takes the taller of the two plus the top and bottom insets.
    return {title.width + picture.width + contentInsets_.left + contentInsets_.right,
            std::max(title.height, picture.height) + contentInsets_.top + contentInsets_.bottom};
}

void Button::sizeToFit() {
    // Keeps the origin and takes the fitting size; setFrame then lays the content out again.
    setFrame({frame().origin, sizeThatFits({})});
}

void Button::setFrame(const Rect& frame) {
    // The base class goes first so that layoutContent reads the new bounds; setBounds below
    // follows the same order.
    Control::setFrame(frame);
    layoutContent();
}

void Button::setBounds(const Rect& bounds) {
    Control::setBounds(bounds);
    layoutContent();
}

void Button::layoutSubviews() {
    layoutContent();
}

void Button::layoutContent() {
    const Rect content = contentInsets_.inset(bounds());
    auto image = currentImage();
    Size picture = image ? image->size() : Size{};
    Size title = titleLabel_->text().empty() ? Size{} : titleLabel_->sizeThatFits({});
    // The title is cut to whatever width the picture leaves, never below zero, and under Fill it
    // takes all of that width. Example: content width 100, picture 20 and a title wanting 90 give
    // a title of 80 and a total of 100.
    title.width = std::min(title.width, std::max(0.0, content.width() - picture.width));
    if (contentHorizontalAlignment() == ContentHorizontalAlignment::Fill) {
        title.width = std::max(0.0, content.width() - picture.width);
    }
    const double total = picture.width + title.width;

    double x = content.x();
    switch (contentHorizontalAlignment()) {
        case ContentHorizontalAlignment::Left:
        case ContentHorizontalAlignment::Fill:
            break;
        case ContentHorizontalAlignment::Right:
            x = content.maxX() - total;
            break;
        case ContentHorizontalAlignment::Center:
            // Centre splits the leftover width: with content width 100 and a total of 70, the
            // picture starts 15 in from the content's left edge and the title follows right after
            // it.
            x = content.x() + (content.width() - total) / 2;
            break;
    }
    // Each subview gets its own top: top and fill put it at the content's top, bottom makes it end
    // on the content's bottom, and centre puts it in the middle, so a short picture beside a tall
    // title is centred on its own.
    auto yFor = [&](double height) {
        switch (contentVerticalAlignment()) {
            case ContentVerticalAlignment::Top:
            case ContentVerticalAlignment::Fill:
                return content.y();
            case ContentVerticalAlignment::Bottom:
                return content.maxY() - height;
            case ContentVerticalAlignment::Center:
                break;
        }
        return content.y() + (content.height() - height) / 2;
    };
    // Under fill both subviews stretch to the full content height, and yFor already puts them at
    // the content's top.
    if (contentVerticalAlignment() == ContentVerticalAlignment::Fill) {
        picture.height = title.height = content.height();
    }
    // Placement comes first and the per-subview insets after it, so the image and title insets
    // shift one subview without changing the space the other gets.
    imageView_->setFrame(
        shifted({x, yFor(picture.height), picture.width, picture.height}, imageInsets_));
    titleLabel_->setFrame(
        shifted({x + picture.width, yFor(title.height), title.width, title.height}, titleInsets_));
}

std::string Button::accessibilityLabel() const {
    // An explicitly set label wins, then the current title, then the current picture's name, which
    // may also be empty.
    auto own = View::accessibilityLabel();
    if (!own.empty()) {
        return own;
    }
    auto title = currentTitle();
    return title.empty() ? currentImageName() : title;
}

// The background picture's name is used only when the current picture is absent or has no name.
std::string Button::shownImageName() const {
    std::string name = currentImageName();
    if (name.empty()) {
        if (auto background = currentBackgroundImage()) {
            name = background->name();
        }
    }
    return name;
}

void Button::describe(ScreenWriter& out, const ScreenPlace& at) const {
    const std::string title = currentTitle();
    const std::string image = shownImageName();
    const std::string own = explicitLabel(*this);
    // When reading keys, the button becomes a single key, named by its quoted title or else by its
    // picture, and neither the line below nor its subviews are written.
    if (at.readingKeys) {
        return out.key(*this, at, title.empty() ? picture(image) : core::quoted(title),
                       {title, image, own}, isEnabled());
    }
    if (at.onScreen()) {
        std::string line = kindLine("button", *this);
        if (!title.empty()) {
            line += " " + core::quoted(title);
        }
        if (!image.empty()) {
            line += " " + picture(image);
        }
        // The explicit label is added only when there is neither a title nor a picture, so a
        // labelled button that has a title shows the title.
        if (title.empty() && image.empty() && !own.empty()) {
            line += " " + core::quoted(own);
        }
        appendFlag(line, isSelected(), "selected");
        appendFlag(line, !isEnabled(), "disabled");
        ScreenWriter::aim(out.line(*this, at, std::move(line)), *this, at.visible,
                          {title, image, own}, true, isEnabled());
    } else {
        // Off screen the button is still written as a node, and its extra subviews are still
        // visited below.
        out.node(*this, at);
    }
    // What the app put into the button besides its own title and picture.
    for (const auto& sub : subviews()) {
        // The title label and image view are already covered by the title and picture above; only
        // other subviews are visited, one level inward and under the same clip.
        if (sub != titleLabel_ && sub != imageView_) {
            out.visit(*sub, at.inner(), at.clip);
        }
    }
}

}  // namespace ui
