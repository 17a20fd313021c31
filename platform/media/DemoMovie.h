#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/media/FrameImage.h"

namespace media {

// The kinds of demo movie: what the server streams, and what a camera may hand over.
enum class DemoFormat {
    Mp4,        // H.264 pictures and AAC sound, the index first so that it plays while it loads
    Matroska,   // the same streams in a Matroska file: MP4 takes them as they are
    CameraAvi,  // Motion JPEG pictures and 16-bit PCM sound in an AVI: MP4 takes neither
};

// What writeDemoMovie makes: the picture's size, the length, the rate, the tone and the file.
struct DemoMovieParameters {
    int width = 320;  // even numbers
    int height = 240;
    double seconds = 4.0;
    int frameRate = 25;
    double toneHz = 440.0;  // the sine tone; 0 makes a movie without sound
    int rotation = 0;       // MP4: shown turned clockwise by 90, 180 or 270 degrees (upright phone)
    DemoFormat format = DemoFormat::Mp4;
};

// Writes a short real movie of a moving test pattern: colour bars scrolling left by the width of
// the picture every two seconds, a white square bouncing along the bottom, and across the top the
// picture's number (from 0) as 12 blocks, most significant first, white for 1 and black for 0.
// Stereo sound at 44.1 kHz carries the sine tone. The same parameters give the same bytes. A file
// already at `path` is replaced. Returns false when it cannot; then `error`, when given, says why.
bool writeDemoMovie(const std::filesystem::path& path, const DemoMovieParameters& demo,
                    std::string* error = nullptr);

// The picture number drawn into a demo movie's frame, read back from a decoded picture of the
// movie's own size; nothing when the blocks do not read clearly.
std::optional<int> demoFrameNumber(const FrameImage& image);

}  // namespace media
