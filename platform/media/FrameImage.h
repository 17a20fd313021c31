#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace media {

// A picture as 8-bit RGBA pixels, rows top to bottom, 4 bytes a pixel, no padding.
struct FrameImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // The pixel at (x, y): red, green, blue and alpha.
    const std::uint8_t* pixel(int x, int y) const {
        return rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4;
    }
};

// The picture a local movie (a path or a "file://" URL) shows at `seconds`: the frame whose time
// span holds that moment (not the key frame before it), turned the way the movie's video track
// says it is shown, at the stored picture size. A time past the end gives the last frame, a
// negative one the first. Nothing when the movie has no video or cannot be decoded; then `error`,
// when given, says why.
std::optional<FrameImage> copyFrameImage(const std::string& pathOrUrl, double seconds,
                                         std::string* error = nullptr);

}  // namespace media
