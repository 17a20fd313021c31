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

// Bounds on the picture copyFrameImage makes, for movies nobody vouches for.
struct FrameBounds {
    // A picture of more pixels than this is not decoded at all (0: any size); one whose file
    // claims less is still not decoded past twice this.
    std::int64_t maxPixels = 0;
    // The picture is scaled as it is converted, keeping its shape, to fit within this box as it is
    // shown (turned); never made larger. 0: its stored size.
    int fitWidth = 0;
    int fitHeight = 0;
};

// The picture a local movie (a path or a "file://" URL) shows at `seconds`: the frame whose time
// span holds that moment (not the key frame before it), turned the way the movie's video track
// says it is shown, at the stored picture size or within `bounds`. A time past the end gives the
// last frame, a negative one the first. Nothing when the movie has no video, cannot be decoded or
// its picture is past the bounds; then `error`, when given, says why.
std::optional<FrameImage> copyFrameImage(const std::string& pathOrUrl, double seconds,
                                         std::string* error = nullptr, FrameBounds bounds = {});

}  // namespace media
