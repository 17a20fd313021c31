// Any bytes into the picture decoder: it must refuse or decode without a fault, a leak or an
// allocation past its budget (run.sh sets libFuzzer's malloc limit), and what it decodes must
// keep its pixels through our PNG encoder and its size through our JPEG encoder, and its header
// read alone must give that size.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/ui/ImageCodec.h"

namespace codec = ui::codec;

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

void chunk(std::vector<std::uint8_t>& png, const char* type, const std::uint8_t* body,
           size_t size) {
    put32(png, static_cast<std::uint32_t>(size));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body, body + size);
    put32(png, static_cast<std::uint32_t>(
                   crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// Mutated compressed data seldom inflates, so libpng's row transforms would rarely see pixels.
// An input that is neither PNG nor JPEG therefore describes a PNG instead: a small size, one of
// the colour type and depth pairs, interlacing, a palette, a transparency chunk, and raw rows
// (filter bytes included) that are compressed here.
std::vector<std::uint8_t> describedPng(const std::uint8_t* data, size_t size) {
    static const std::uint8_t kKinds[][2] = {{0, 1}, {0, 2},  {0, 4},  {0, 8}, {0, 16},
                                             {2, 8}, {2, 16}, {3, 1},  {3, 2}, {3, 4},
                                             {3, 8}, {4, 8},  {4, 16}, {6, 8}, {6, 16}};
    if (size < 5) {
        return {};
    }
    const std::uint32_t width = 1u + data[0] % 64;
    const std::uint32_t height = 1u + data[1] % 64;
    const auto* kind = kKinds[data[2] % (sizeof kKinds / sizeof kKinds[0])];
    const std::uint8_t flags = data[3];
    const std::uint8_t count = data[4];  // palette entries and transparency bytes
    data += 5;
    size -= 5;

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::uint8_t header[13] = {0,
                                     0,
                                     0,
                                     static_cast<std::uint8_t>(width),
                                     0,
                                     0,
                                     0,
                                     static_cast<std::uint8_t>(height),
                                     kind[1],
                                     kind[0],
                                     0,
                                     0,
                                     static_cast<std::uint8_t>(flags & 1)};
    chunk(png, "IHDR", header, sizeof header);
    if (flags & 2) {
        std::uint8_t palette[256 * 3];
        for (int i = 0; i < 256 * 3; ++i) {
            palette[i] = static_cast<std::uint8_t>(i * 7);
        }
        chunk(png, "PLTE", palette, 3u * (1u + count % 256));
    }
    if (flags & 4) {
        const size_t length = std::min<size_t>(count % 8, size);
        chunk(png, "tRNS", data, length);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(size));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, data, static_cast<uLong>(size), 1) != Z_OK) {
        return {};
    }
    chunk(png, "IDAT", packed.data(), packedSize);
    chunk(png, "IEND", nullptr, 0);
    return png;
}

void check(std::span<const std::uint8_t> data) {
    const codec::Decoded decoded = codec::decode(data);
    if (!decoded) {
        if (!decoded.bitmap.rgba.empty()) {
            std::abort();
        }
        return;
    }
    const codec::Bitmap& bitmap = decoded.bitmap;
    const std::uint64_t pixels = std::uint64_t(bitmap.width) * std::uint64_t(bitmap.height);
    if (bitmap.width <= 0 || bitmap.height <= 0 || pixels > codec::kMaximumPixels ||
        bitmap.rgba.size() != pixels * 4) {
        std::abort();
    }
    // What decodes, its header alone takes, at the same size and with no pixels.
    const auto header = codec::readHeader(data);
    if (!header || header.bitmap.width != bitmap.width || header.bitmap.height != bitmap.height ||
        !header.bitmap.rgba.empty()) {
        std::abort();
    }
    // Decoded for a smaller need, the same picture comes out at the size asked, whole.
    const codec::Cover cover{static_cast<std::uint32_t>(bitmap.width) / 3,
                             static_cast<std::uint32_t>(bitmap.height) / 5};
    const auto reduced = codec::decode(data, cover);
    const auto size = codec::reducedSize(
        {static_cast<std::uint32_t>(bitmap.width), static_cast<std::uint32_t>(bitmap.height)},
        cover);
    if (!reduced || reduced.bitmap.width != static_cast<int>(size.width) ||
        reduced.bitmap.height != static_cast<int>(size.height) ||
        reduced.bitmap.rgba.size() != std::uint64_t{size.width} * size.height * 4) {
        std::abort();
    }
    // Re-encoding costs more than decoding: small pictures only.
    if (pixels > 64 * 64) {
        return;
    }
    const auto again = codec::decode(codec::encodePng(bitmap.width, bitmap.height, bitmap.rgba));
    if (!again || again.bitmap.rgba != bitmap.rgba) {
        std::abort();
    }
    const auto jpeg =
        codec::decode(codec::encodeJpeg(bitmap.width, bitmap.height, bitmap.rgba, 75));
    if (!jpeg || jpeg.bitmap.width != bitmap.width || jpeg.bitmap.height != bitmap.height) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (codec::formatOf({data, size}) == codec::Format::Unknown) {
        const auto png = describedPng(data, size);
        check(png);
    } else {
        check({data, size});
    }
    return 0;
}
