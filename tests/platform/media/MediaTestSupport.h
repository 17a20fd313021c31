/*
 * Helpers shared by the media tests: reading a whole file, and the bytes of demo movies, each
 * description generated once into a temporary folder and then kept in memory for the rest of the
 * test program.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "platform/media/DemoMovie.h"
#include "support/TempHome.h"

namespace media_testing {

inline std::string fileContents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

// The bytes of a demo movie, made once per movie description for the whole test program.
inline const std::string& demoMovieBytes(const media::DemoMovieParameters& demo) {
    static testing_support::TempDir dir;
    static std::map<std::string, std::string> made;
    // The key joins every parameter of the description, so equal descriptions share one entry.
    const std::string key = std::to_string(demo.width) + "x" + std::to_string(demo.height) + "-" +
                            std::to_string(demo.seconds) + "-" + std::to_string(demo.frameRate) +
                            "-" + std::to_string(demo.toneHz) + "-" +
                            std::to_string(static_cast<int>(demo.format)) + "-" +
                            std::to_string(demo.rotation);
    auto it = made.find(key);
    if (it == made.end()) {
        const auto path = dir.path() / (key + ".movie");
        std::string error;
        if (!media::writeDemoMovie(path, demo, &error)) {
            // A failed write throws and leaves nothing in the cache.
            throw std::runtime_error("demo movie: " + error);
        }
        it = made.emplace(key, fileContents(path)).first;
    }
    // std::map never moves its elements on insert, so the returned reference stays valid for later
    // calls.
    return it->second;
}

}  // namespace media_testing
