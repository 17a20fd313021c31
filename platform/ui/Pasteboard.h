#pragma once

#include <memory>
#include <optional>
#include <string>

namespace ui {

class Image;

// The system-wide pasteboard: the last text or image copied.
class Pasteboard {
  public:
    static Pasteboard& general();

    const std::optional<std::string>& string() const { return string_; }
    void setString(std::string text);
    const std::shared_ptr<Image>& image() const { return image_; }
    void setImage(std::shared_ptr<Image> image);
    bool hasStrings() const { return string_.has_value(); }
    bool hasImages() const { return image_ != nullptr; }
    // Grows with every change.
    long long changeCount() const { return changes_; }
    void clear();

  private:
    std::optional<std::string> string_;
    std::shared_ptr<Image> image_;
    long long changes_ = 0;
};

}  // namespace ui
