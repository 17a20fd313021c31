#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Image.h"

namespace svc {

// The phone's photo album. Saving records the picture and prints what was saved; a test can make
// saving fail (no permission, a full album) with the description the platform would give.
class PhotoAlbum {
  public:
    // Runs on the main run loop after the save: none on success, else the error's description.
    using Completion = std::function<void(const std::optional<std::string>& error)>;

    static PhotoAlbum& shared();

    void saveImage(std::shared_ptr<ui::Image> image, Completion completion);

    // The pictures saved, oldest first.
    const std::vector<std::shared_ptr<ui::Image>>& savedImages() const { return saved_; }
    // Every later save fails with this description (none: saves succeed again).
    void setFailure(std::optional<std::string> description) { failure_ = std::move(description); }

  private:
    PhotoAlbum() = default;
    std::vector<std::shared_ptr<ui::Image>> saved_;
    std::optional<std::string> failure_;
};

}  // namespace svc
