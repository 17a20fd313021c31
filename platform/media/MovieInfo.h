#pragma once

#include <optional>
#include <string>
#include <vector>

namespace media {

// One stream of a movie file.
struct StreamInfo {
    enum class Kind { Video, Audio, Other };
    Kind kind = Kind::Other;
    std::string codec;  // the codec's short name: "h264", "aac", "mjpeg", "pcm_s16le"
    // Video: the stored picture size and the clockwise turn (0, 90, 180, 270) it is shown with.
    int width = 0;
    int height = 0;
    int rotation = 0;
    // Audio.
    int sampleRate = 0;
    int channels = 0;
};

// What a movie file holds, as its container tells.
struct MovieInfo {
    std::string container;  // the demuxer's name: "mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm"
    double duration = 0;    // seconds; 0 when the container does not say
    std::vector<StreamInfo> streams;

    // The first video or audio stream, or nullptr.
    const StreamInfo* video() const;
    const StreamInfo* audio() const;
};

// Reads a local movie (a path or a "file://" URL). Nothing when it cannot be read as a movie;
// then `error`, when given, says why.
std::optional<MovieInfo> probeMovie(const std::string& pathOrUrl, std::string* error = nullptr);

}  // namespace media
