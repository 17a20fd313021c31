#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ui {

enum class ButtonType {
    Custom,  // white titles, nothing drawn for it
    System,  // titles in the tint colour
};

// A tappable title and picture. Titles, title colours, pictures and background pictures are set
// per state; a state without its own value takes the value of the same state without the
// highlight, else of disabled, selected or highlighted alone (in that order), else the normal
// one. The shown title and picture sit in titleLabel() and imageView(), laid out by the
// content alignment and the content insets.
class Button : public Control {
  protected:
    explicit Button(Rect frame = {}, ButtonType type = ButtonType::Custom);
    explicit Button(ButtonType type) : Button(Rect{}, type) {}

  public:
    ButtonType buttonType() const { return type_; }

    void setTitle(std::optional<std::string> title, ControlState state = ControlState::Normal);
    std::optional<std::string> titleForState(ControlState state) const;
    void setAttributedTitle(std::optional<AttributedString> title,
                            ControlState state = ControlState::Normal);
    std::optional<AttributedString> attributedTitleForState(ControlState state) const;
    void setTitleColor(std::optional<Color> color, ControlState state = ControlState::Normal);
    Color titleColorForState(ControlState state) const;
    void setImage(std::shared_ptr<Image> image, ControlState state = ControlState::Normal);
    std::shared_ptr<Image> imageForState(ControlState state) const;
    void setBackgroundImage(std::shared_ptr<Image> image,
                            ControlState state = ControlState::Normal);
    std::shared_ptr<Image> backgroundImageForState(ControlState state) const;

    // What the button shows in its present state.
    std::string currentTitle() const;
    Color currentTitleColor() const;
    std::shared_ptr<Image> currentImage() const;
    std::shared_ptr<Image> currentBackgroundImage() const;
    // The current picture's name, or empty.
    std::string currentImageName() const;
    // The picture the button shows by name: its image, else its background image.
    std::string shownImageName() const;

    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

    const EdgeInsets& contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(const EdgeInsets& insets);
    const EdgeInsets& titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(const EdgeInsets& insets);
    const EdgeInsets& imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const EdgeInsets& insets);

    const Color& tintColor() const { return tint_; }
    void setTintColor(const Color& color);
    bool adjustsImageWhenHighlighted() const { return adjustsWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool adjusts) { adjustsWhenHighlighted_ = adjusts; }
    bool showsTouchWhenHighlighted() const { return showsTouch_; }
    void setShowsTouchWhenHighlighted(bool shows) { showsTouch_ = shows; }

    Size sizeThatFits(Size size) const;
    void sizeToFit();

    void setFrame(const Rect& frame) override;
    void setBounds(const Rect& bounds) override;
    void layoutSubviews() override;
    std::string accessibilityLabel() const override;
    void describe(ScreenWriter& out, const ScreenPlace& at) const override;

  protected:
    void stateDidChange() override;
    void contentAlignmentDidChange() override;

  private:
    template <typename T>
    std::optional<T> lookup(const std::map<std::uint32_t, T>& values, ControlState state) const;
    void updateContent();
    void layoutContent();

    ButtonType type_;
    Color tint_ = Color::rgb(0, 122, 255);
    std::map<std::uint32_t, std::string> titles_;
    std::map<std::uint32_t, AttributedString> attributedTitles_;
    std::map<std::uint32_t, Color> titleColors_;
    std::map<std::uint32_t, std::shared_ptr<Image>> images_;
    std::map<std::uint32_t, std::shared_ptr<Image>> backgrounds_;
    EdgeInsets contentInsets_;
    EdgeInsets titleInsets_;
    EdgeInsets imageInsets_;
    bool adjustsWhenHighlighted_ = true;
    bool showsTouch_ = false;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
};

}  // namespace ui
