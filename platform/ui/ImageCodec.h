#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// RGBA pixels, 8 bits a channel, rows top to bottom: width * height * 4 bytes. A picture decoded
// at a reduced size keeps its own size in fullWidth x fullHeight.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    int fullWidth = 0;
    int fullHeight = 0;
};

// What a picture is needed for: covering `width` x `height` pixels (a zero side asks nothing of
// that side). A picture larger than that is decoded at the smallest size, in its own aspect,
// that still covers it; a smaller one at its own size.
struct Cover {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PixelSize&) const = default;
};
// The size a picture of `full` decodes to for `cover`.
PixelSize reducedSize(PixelSize full, Cover cover);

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

// The whole picture, or with `cover` no more of it than covering needs (box-filtered; JPEG is
// scaled by the decoder first, so the full picture is never held). The budget above applies to
// the picture's own size either way.
[[nodiscard]] Decoded decode(std::span<const std::uint8_t> data,
                             std::optional<Cover> cover = std::nullopt);
// The largest size in the aspect of `full` within kMaximumPixels (no side below a pixel); `full`
// itself when it is within.
PixelSize fittedSize(PixelSize full);
// A photo a person chose (a phone's camera takes a hundred megapixels and more): the whole
// picture within the budget; over it, read row by row and reduced to fittedSize, so that only
// its rows are held. Only a picture that can be read so is taken over the budget: a PNG that is
// not interlaced, a JPEG that is not progressive, neither side over kMaximumSide.
[[nodiscard]] Decoded decodeFitting(std::span<const std::uint8_t> data);

// What decode() would refuse that the header shows (the format, the budget), and else the
// picture's size, without its pixels: a bitmap of that size with no pixels. A picture whose
// header is sound may still turn out damaged when its pixels are decoded.
[[nodiscard]] Decoded readHeader(std::span<const std::uint8_t> data);

// 8-bit RGBA PNG, lossless. `rgba` holds width * height * 4 bytes. Empty when there is nothing
// to encode or encoding failed.
[[nodiscard]] std::vector<std::uint8_t> encodePng(int width, int height,
                                                  std::span<const std::uint8_t> rgba);
// Baseline JPEG at `quality` 1...100 (full colour resolution above 90); JPEG has no alpha, so the
// picture is laid over white.
[[nodiscard]] std::vector<std::uint8_t> encodeJpeg(int width, int height,
                                                   std::span<const std::uint8_t> rgba, int quality);

}  // namespace ui::codec
