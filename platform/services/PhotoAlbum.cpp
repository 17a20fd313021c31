#include "platform/services/PhotoAlbum.h"

#include "platform/core/RunLoop.h"
#include "platform/services/Output.h"

namespace svc {

PhotoAlbum& PhotoAlbum::shared() {
    static PhotoAlbum album;
    return album;
}

void PhotoAlbum::saveImage(std::shared_ptr<ui::Image> image, Completion completion) {
    std::optional<std::string> error = failure_;
    if (!error && (!image || image->isPlaceholder())) {
        error = "The picture has no pixels.";
    }
    if (error) {
        print("photo album: not saved: " + *error);
    } else {
        print("photo album: saved a picture of " + std::to_string(image->pixelWidth()) + "x" +
              std::to_string(image->pixelHeight()));
        saved_.push_back(std::move(image));
    }
    if (completion) {
        core::RunLoop::main().post(
            [completion = std::move(completion), error = std::move(error)] { completion(error); });
    }
}

void PhotoAlbum::reset() {
    saved_.clear();
    failure_.reset();
}

}  // namespace svc
