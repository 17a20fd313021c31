/*
 * Holds RGBA pictures with 8 bits per channel, together with a scale that sets their size in
 * points. Images are built from raw pixels, from a colour fill, from decoded bytes, or from files,
 * whose name suffix gives the scale. named() looks up the resources folder once for each name and
 * caches the result. A name that is found keeps its encoded bytes and header size until pixels()
 * decodes them on first use; a name that is not found gets a cached empty placeholder. Encoding
 * and resizing (drawnAt) all go through pixels().
 */
#include "platform/ui/Image.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/ServiceSlot.h"
#include "platform/ui/ImageCodec.h"

namespace ui {

// The pictures loaded by name, the platform context's.
class NamedImages {
  public:
    // Guards the cache, so that lookups and clearing from several threads do not overlap.
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Image>> cache;
};

namespace {

NamedImages& namedImages() {
    // The lambda supplies an empty cache; every named() and clearNamedCache() call works on what
    // the slot returns for this key.
    return core::serviceSlot<NamedImages>.get("Image::named",
                                              [] { return std::make_shared<NamedImages>(); });
}

double scaleFromFileName(const std::filesystem::path& path) {
    const std::string stem = path.stem().string();
    if (stem.ends_with("@3x")) {
        return 3;
    }
    if (stem.ends_with("@2x")) {
        return 2;
    }
    return 1;
}

}  // namespace

// Negative sizes become 0 and a non-positive scale becomes 1.
Image::Image(Private, int width, int height, std::vector<std::uint8_t> rgba, double scale,
             std::string name, bool placeholder)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      scale_(scale > 0 ? scale : 1),
      rgba_(std::move(rgba)),
      name_(std::move(name)),
      placeholder_(placeholder) {}

std::shared_ptr<Image> Image::fromPixels(int width, int height, std::vector<std::uint8_t> rgba,
                                         double scale) {
    width = std::max(0, width);
    height = std::max(0, height);
    // The buffer is padded with zeros or cut to exactly width × height × 4 bytes, so pixelAt's
    // indexing never leaves it.
    rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    return std::make_shared<Image>(Private{}, width, height, std::move(rgba), scale, "", false);
}

std::shared_ptr<Image> Image::filled(Size size, const Color& color, double scale) {
    scale = scale > 0 ? scale : 1;
    // Example: 10×5 points at scale 2 gives 20×10 pixels and an 800-byte buffer.
    const int w = static_cast<int>(std::lround(size.width * scale));
    const int h = static_cast<int>(std::lround(size.height * scale));
    std::vector<std::uint8_t> rgba(static_cast<size_t>(std::max(0, w)) *
                                   static_cast<size_t>(std::max(0, h)) * 4);
    const std::uint8_t px[4] = {Color::byte(color.red), Color::byte(color.green),
                                Color::byte(color.blue), Color::byte(color.alpha)};
    for (size_t i = 0; i < rgba.size(); i += 4) {
        std::copy(px, px + 4, rgba.begin() + static_cast<long>(i));
    }
    return fromPixels(w, h, std::move(rgba), scale);
}

std::shared_ptr<Image> Image::decode(const void* data, size_t size, double scale,
                                     std::optional<codec::Cover> cover) {
    // A null buffer gives no image, and so does a failed decode (fromDecoded).
    if (!data) {
        return nullptr;
    }
    return fromDecoded(codec::decode({static_cast<const std::uint8_t*>(data), size}, cover), scale);
}

std::shared_ptr<Image> Image::fromDecoded(codec::Decoded decoded, double scale) {
    if (!decoded) {
        return nullptr;
    }
    const auto& bitmap = decoded.bitmap;
    if (scale <= 0) {
        scale = 1;
    }
    // Fewer pixels, the same size in points (as near as whole pixels allow: the longer side
    // gives the scale).
    if (bitmap.fullWidth >= bitmap.fullHeight && bitmap.fullWidth > bitmap.width) {
        scale *= static_cast<double>(bitmap.width) / bitmap.fullWidth;
    } else if (bitmap.fullHeight > bitmap.fullWidth && bitmap.fullHeight > bitmap.height) {
        scale *= static_cast<double>(bitmap.height) / bitmap.fullHeight;
    }
    return fromPixels(bitmap.width, bitmap.height, std::move(decoded.bitmap.rgba), scale);
}

std::shared_ptr<Image> Image::decode(const std::vector<std::uint8_t>& data, double scale,
                                     std::optional<codec::Cover> cover) {
    return decode(data.data(), data.size(), scale, cover);
}

std::shared_ptr<Image> Image::decode(std::string_view data, double scale,
                                     std::optional<codec::Cover> cover) {
    return decode(data.data(), data.size(), scale, cover);
}

std::shared_ptr<Image> Image::contentsOfFile(const std::filesystem::path& path) {
    const auto bytes = core::readFile(path);
    if (!bytes) {
        return nullptr;
    }
    return decode(*bytes, scaleFromFileName(path));
}

Image::Photo Image::photoFromFile(const std::filesystem::path& path) {
    const auto bytes = core::readFile(path);
    if (!bytes) {
        // An unreadable file is reported as Unsupported with a zero size. Otherwise the refusal
        // and full size from the codec are passed on, even when no image is made.
        return {nullptr, codec::Refusal::Unsupported, {}};
    }
    auto decoded = codec::decodeFitting(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    Photo photo{nullptr,
                decoded.refusal,
                {static_cast<std::uint32_t>(decoded.bitmap.fullWidth),
                 static_cast<std::uint32_t>(decoded.bitmap.fullHeight)}};
    photo.image = fromDecoded(std::move(decoded), scaleFromFileName(path));
    return photo;
}

std::shared_ptr<Image> Image::named(const std::string& name) {
    auto& named = namedImages();
    std::lock_guard lock(named.mutex);
    // A missing name is cached too, as a placeholder, so later calls do not search the disk again
    // until clearNamedCache().
    if (auto it = named.cache.find(name); it != named.cache.end()) {
        return it->second;
    }
    std::shared_ptr<Image> found;
    // Names stay inside the resources folder.
    if (!name.empty() && name.find("..") == std::string::npos &&
        std::filesystem::path(name).is_relative()) {
        const auto folder = core::Paths::resources();
        std::vector<std::filesystem::path> candidates;
        if (std::filesystem::path(name).has_extension() &&
            std::filesystem::path(name).extension() != ".") {
            candidates.push_back(folder / name);
        }
        for (const char* suffix : {".png", "@2x.png", "@3x.png", ".jpg", ".jpeg"}) {
            candidates.push_back(folder / (name + suffix));
        }
        for (const auto& path : candidates) {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(path, ec)) {
                continue;
            }
            const auto bytes = core::readFile(path);
            if (!bytes) {
                continue;
            }
            const std::span<const std::uint8_t> data(
                reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
            // Only the header is read now. The image takes its width and height from it and keeps
            // the bytes for pixels() to decode later.
            if (const auto header = codec::readHeader(data)) {
                found = std::make_shared<Image>(Private{}, header.bitmap.width,
                                                header.bitmap.height, std::vector<std::uint8_t>{},
                                                scaleFromFileName(path), name, false);
                found->encoded_.assign(data.begin(), data.end());
                break;
            }
        }
    }
    if (!found) {
        found =
            std::make_shared<Image>(Private{}, 0, 0, std::vector<std::uint8_t>{}, 1, name, true);
    }
    named.cache[name] = found;
    return found;
}

void Image::clearNamedCache() {
    auto& named = namedImages();
    std::lock_guard lock(named.mutex);
    named.cache.clear();
}

const std::vector<std::uint8_t>& Image::pixels() const {
    // The decode runs once even under concurrent calls. If the decoded size differs from the
    // header, the pixels stay empty. The encoded bytes are released either way.
    std::call_once(decoded_, [this] {
        if (encoded_.empty()) {
            return;
        }
        auto decoded = codec::decode(encoded_);
        if (decoded && decoded.bitmap.width == width_ && decoded.bitmap.height == height_) {
            rgba_ = std::move(decoded.bitmap.rgba);
        }
        std::vector<std::uint8_t>().swap(encoded_);
    });
    return rgba_;
}

Color Image::pixelAt(int x, int y) const {
    const auto& rgba = pixels();
    // Outside the bitmap, or without pixels, the result is clear. Example: (2,1) in a 4-pixel-wide
    // image starts at byte (1×4+2)×4 = 24.
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || rgba.empty()) {
        return Color::clear();
    }
    const size_t i = (static_cast<size_t>(y) * width_ + x) * 4;
    return {rgba[i] / 255.0, rgba[i + 1] / 255.0, rgba[i + 2] / 255.0, rgba[i + 3] / 255.0};
}

std::vector<std::uint8_t> Image::pngData() const {
    return codec::encodePng(width_, height_, pixels());
}

std::vector<std::uint8_t> Image::jpegData(double quality) const {
    // Example: quality 0.8 becomes 80; values outside 0…1 are clamped first.
    return codec::encodeJpeg(width_, height_, pixels(),
                             static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
}

std::shared_ptr<Image> Image::drawnAt(Size size, double scale) const {
    // A non-positive scale keeps this image's own scale.
    if (scale <= 0) {
        scale = scale_;
    }
    const int w = std::max(0, static_cast<int>(std::lround(size.width * scale)));
    const int h = std::max(0, static_cast<int>(std::lround(size.height * scale)));
    const auto& rgba = pixels();
    // With nothing to resample, the result has the requested size but no pixels. It is marked as a
    // placeholder when the source was one or had no pixels.
    if (placeholder_ || rgba.empty() || w == 0 || h == 0 || width_ == 0 || height_ == 0) {
        return std::make_shared<Image>(Private{}, w, h, std::vector<std::uint8_t>{}, scale, name_,
                                       placeholder_ || rgba.empty());
    }
    std::vector<std::uint8_t> out(static_cast<size_t>(w) * h * 4);
    if (w == width_ && h == height_) {
        out = rgba;
    } else {
        // Four channels with alpha at index 3, with edges clamped. The result carries no name.
        stbir_resize_uint8_generic(rgba.data(), width_, height_, 0, out.data(), w, h, 0, 4, 3, 0,
                                   STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR,
                                   nullptr);
    }
    return std::make_shared<Image>(Private{}, w, h, std::move(out), scale, "", false);
}

}  // namespace ui
