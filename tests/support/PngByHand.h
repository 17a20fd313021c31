#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// PNG files written by hand, to reach colour types, sizes and damage our encoder never writes,
// and pictures too large to hold in memory.
namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

struct PngSpec {
    std::uint32_t width;
    std::uint32_t height;
    std::uint8_t depth;
    std::uint8_t colourType;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    Bytes raw;                // the rows (of each pass), each led by its filter byte
    std::uint8_t interlace = 0;
    std::vector<std::pair<const char*, Bytes>> before = {};  // chunks before the pixels
};

Bytes pngFile(const PngSpec& spec);

// A 1-bit grey picture of zeros: 16000 x 16000 takes 31 KB of file.
Bytes blackPng(std::uint32_t width, std::uint32_t height);

}  // namespace testing_support
