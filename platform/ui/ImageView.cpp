/*
 * Implements a view that shows a picture and takes no touches by default. What it shows, its name
 * and its accessibility and screen descriptions go through currentImage(), where the highlighted
 * picture wins only while highlighted and only when one is set. Sizing uses the plain picture
 * alone.
 */
#include "platform/ui/ImageView.h"

#include "platform/core/Text.h"
#include "platform/ui/ScreenDescription.h"

namespace ui {

ImageView::ImageView(Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
}

// The frame is set before image_ is stored and takes the picture's size; a null picture leaves the
// zero frame.
ImageView::ImageView(std::shared_ptr<Image> image) : ImageView(Rect{}) {
    if (image) {
        setFrame({{0, 0}, image->size()});
    }
    image_ = std::move(image);
}

void ImageView::setImageNamed(const std::string& name) {
    setImage(Image::named(name));
}

std::shared_ptr<Image> ImageView::currentImage() const {
    return highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
}

std::string ImageView::imageName() const {
    auto image = currentImage();
    return image ? image->name() : std::string();
}

// Uses image_, not currentImage(), so highlighting never changes the fitted size.
Size ImageView::sizeThatFits(Size) const {
    return image_ ? image_->size() : Size{};
}

void ImageView::sizeToFit() {
    setFrame({frame().origin, sizeThatFits({})});
}

std::string ImageView::accessibilityLabel() const {
    auto own = View::accessibilityLabel();
    return own.empty() ? imageName() : own;
}

void ImageView::describe(ScreenWriter& out, const ScreenPlace& at) const {
    // A picture without a resource name (a photo, a download) goes by the view's own label.
    const std::string label = explicitLabel(*this);
    const std::string name = imageName().empty() ? label : imageName();
    if (name.empty()) {
        return out.container(*this, at);
    }
    out.text(*this, at, "image", picture(name), {name, label});
}

}  // namespace ui
