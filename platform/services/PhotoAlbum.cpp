/*
 * Records saved pictures in memory and prints each outcome. A failure set in code, or a picture
 * that is missing or a placeholder, prevents the save.
 */
#include "platform/services/PhotoAlbum.h"

#include "platform/core/RunLoop.h"
#include "platform/core/ServiceSlot.h"
#include "platform/services/Output.h"

namespace svc {

PhotoAlbum& PhotoAlbum::shared() {
    return core::serviceSlot<PhotoAlbum>.get(
        "PhotoAlbum", [] { return std::shared_ptr<PhotoAlbum>(new PhotoAlbum); });
}

void PhotoAlbum::saveImage(std::shared_ptr<ui::Image> image, Completion completion) {
    // A configured failure takes precedence over checking the picture itself.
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
        // The completion is posted rather than called, so it always runs after saveImage returns,
        // on failure as well as success.
        core::RunLoop::main().post(
            [completion = std::move(completion), error = std::move(error)] { completion(error); });
    }
}

}  // namespace svc
