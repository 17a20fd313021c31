#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ui {

// Shows a picture. Takes no touches unless told to. A picture from the resources keeps its
// name (imageName()), also when the resource is missing and the picture is a placeholder.
class ImageView : public View {
  protected:
    explicit ImageView(Rect frame = {});
    explicit ImageView(std::shared_ptr<Image> image);

  public:
    const std::shared_ptr<Image>& image() const { return image_; }
    void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); }
    // Shorthand for setImage(Image::named(name)).
    void setImageNamed(const std::string& name);
    const std::shared_ptr<Image>& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<Image> image) { highlightedImage_ = std::move(image); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    // The picture shown now (the highlighted one while highlighted, when there is one).
    std::shared_ptr<Image> currentImage() const;
    // The name of the picture shown, or empty.
    std::string imageName() const;

    // Frame animation (a refresh control's spinner): the pictures cycle while animating.
    const std::vector<std::shared_ptr<Image>>& animationImages() const { return frames_; }
    void setAnimationImages(std::vector<std::shared_ptr<Image>> images) {
        frames_ = std::move(images);
    }
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
    void startAnimating() { animating_ = true; }
    void stopAnimating() { animating_ = false; }
    bool isAnimating() const { return animating_; }

    // The picture's size in points (zero without one).
    Size sizeThatFits(Size size) const;
    void sizeToFit();

    std::string accessibilityLabel() const override;
    void describe(ScreenWriter& out, const ScreenPlace& at) const override;

  private:
    std::shared_ptr<Image> image_;
    std::shared_ptr<Image> highlightedImage_;
    bool highlighted_ = false;
    std::vector<std::shared_ptr<Image>> frames_;
    double animationDuration_ = 0;
    bool animating_ = false;
};

}  // namespace ui
