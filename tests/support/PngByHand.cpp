/*
 * Builds PNG files byte by byte: the signature, an IHDR from the spec, the spec's extra chunks in
 * order, the rows compressed by zlib into one IDAT, then IEND.
 */
#include "support/PngByHand.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace testing_support {

namespace {

// Writes big-endian, the order PNG uses for lengths and header fields.
void put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

void chunk(Bytes& png, const char* type, const Bytes& body) {
    put32(png, static_cast<std::uint32_t>(body.size()));
    // The CRC covers the type and body but not the length, so the start is taken after the length
    // is written.
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    put32(png, static_cast<std::uint32_t>(
                   crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

}  // namespace

Bytes pngFile(const PngSpec& spec) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(header, spec.width);
    put32(header, spec.height);
    header.insert(header.end(), {spec.depth, spec.colourType, 0, 0, spec.interlace});
    chunk(png, "IHDR", header);
    for (const auto& [type, body] : spec.before) {
        chunk(png, type, body);
    }
    uLongf size = compressBound(static_cast<uLong>(spec.raw.size()));
    Bytes packed(size);
    EXPECT_EQ(compress2(packed.data(), &size, spec.raw.data(), static_cast<uLong>(spec.raw.size()),
                        Z_BEST_COMPRESSION),
              Z_OK);
    packed.resize(size);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    return png;
}

Bytes blackPng(std::uint32_t width, std::uint32_t height) {
    // Each row is a filter byte plus the width in bits rounded up to bytes: a width of 10 gives 1
    // + 2 = 3 bytes per row.
    return pngFile({width, height, 1, 0, Bytes(size_t{height} * (1 + (width + 7) / 8), 0)});
}

}  // namespace testing_support
