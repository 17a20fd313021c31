#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "bench/Run.h"
#include "platform/media/DemoMovie.h"

namespace bench_support {

// How long the media benchmarks' demo movie is: ten seconds, one in a short run (drawing and
// encoding its pictures was most of a short run's time under the sanitizers).
inline double demoMovieSeconds() {
    return sized(10.0, 1.0);
}

// That movie, 640 x 360, as bytes. `name` tells the temporary file apart.
inline std::string demoMovieBytes(const std::string& name) {
    const media::DemoMovieParameters demo{
        .width = 640, .height = 360, .seconds = demoMovieSeconds()};
    const auto path = std::filesystem::temp_directory_path() /
                      ("tornivo-bench-" + name + "-" + std::to_string(::getpid()) + ".mp4");
    std::string error;
    if (!media::writeDemoMovie(path, demo, &error)) {
        throw std::runtime_error("demo movie: " + error);
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(path);
    return bytes;
}

}  // namespace bench_support
