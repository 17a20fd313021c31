#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Reading and writing picture files: PNG through libpng, JPEG through libjpeg-turbo, nothing
// else. Pictures come from the network, so the decoder trusts no byte: it reads the dimensions
// from the header and refuses a picture over the budget below before reading any pixel, and it
// refuses damaged files rather than making up their missing parts. This file depends on the two
// libraries only, so that the fuzz target builds it alone.
namespace ui::codec {

// 4096 x 4096: 64 MiB as RGBA, room for a 12-megapixel phone photo and far beyond anything a
// screen of the app shows.
inline constexpr std::uint64_t kMaximumPixels = 4096 * 4096;
// Nor a side longer than this: the libraries' working rows grow with the width (libpng's to 8
// bytes a pixel), and a 16384 x 1024 panorama still fits.
inline constexpr std::uint32_t kMaximumSide = 16384;
// A progressive JPEG costs a pass over the picture for each scan; encoders write about ten.
inline constexpr int kMaximumJpegScans = 100;

enum class Format { Unknown, Png, Jpeg };
// What the first bytes say the data is.
Format formatOf(std::span<const std::uint8_t> data);

// RGBA pixels, 8 bits a channel, rows top to bottom: width * height * 4 bytes.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

enum class Refusal {
    None,
    Unsupported,  // not PNG or JPEG, or a kind of either that has no RGBA form (CMYK)
    TooLarge,     // the header claims more than kMaximumPixels or kMaximumSide
    Damaged,      // truncated, corrupt or inconsistent
};

struct Decoded {
    Bitmap bitmap;  // empty when refused
    Refusal refusal = Refusal::None;
    explicit operator bool() const { return refusal == Refusal::None; }
};

[[nodiscard]] Decoded decode(std::span<const std::uint8_t> data);

// 8-bit RGBA PNG, lossless. `rgba` holds width * height * 4 bytes. Empty when there is nothing
// to encode or encoding failed.
[[nodiscard]] std::vector<std::uint8_t> encodePng(int width, int height,
                                                  std::span<const std::uint8_t> rgba);
// Baseline JPEG at `quality` 1...100 (full colour resolution above 90); JPEG has no alpha, so the
// picture is laid over white.
[[nodiscard]] std::vector<std::uint8_t> encodeJpeg(int width, int height,
                                                   std::span<const std::uint8_t> rgba, int quality);

}  // namespace ui::codec
