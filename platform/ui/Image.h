#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/ImageCodec.h"

namespace ui {

// A bitmap: RGBA pixels, 8 bits a channel, rows top to bottom, with a scale (pixels per point).
// Images are immutable shared objects. A named image that the resources do not hold is a
// placeholder: it keeps its name and has no pixels, so screens and the screen text still show
// which picture stands where.
class Image {
  public:
    // Pixels in: `rgba` holds width * height * 4 bytes (shorter data is padded with clear).
    static std::shared_ptr<Image> fromPixels(int width, int height, std::vector<std::uint8_t> rgba,
                                             double scale = 1);
    // A picture of `size` points filled with one colour.
    static std::shared_ptr<Image> filled(Size size, const Color& color, double scale = 1);
    // Decodes PNG or JPEG (see ImageCodec.h: nothing else, nothing damaged, nothing over the
    // pixel budget); none when the data is not such a picture. With `cover`, a larger picture
    // gets only the pixels that covering needs, and keeps its size in points (a smaller scale).
    static std::shared_ptr<Image> decode(const void* data, size_t size, double scale = 1,
                                         std::optional<codec::Cover> cover = std::nullopt);
    static std::shared_ptr<Image> decode(const std::vector<std::uint8_t>& data, double scale = 1,
                                         std::optional<codec::Cover> cover = std::nullopt);
    static std::shared_ptr<Image> decode(std::string_view data, double scale = 1,
                                         std::optional<codec::Cover> cover = std::nullopt);
    // Reads and decodes a file; "@2x"/"@3x" before the extension sets the scale.
    static std::shared_ptr<Image> contentsOfFile(const std::filesystem::path& path);
    // A photo a person chose: as contentsOfFile, but a picture over the pixel budget comes reduced
    // to fit it where it can be read row by row (codec::decodeFitting), with its own size beside;
    // without one, why not: not such a picture (or no file), damaged, or too large all the same.
    struct Photo {
        std::shared_ptr<Image> image;
        codec::Refusal refusal = codec::Refusal::None;
        codec::PixelSize ownSize;
    };
    static Photo photoFromFile(const std::filesystem::path& path);
    // A picture of the resources folder by name: "name" finds name.png, name@2x.png,
    // name@3x.png, name.jpg (or the name as given when it has an extension). Never none: a
    // missing or unreadable resource gives a placeholder with the name. Loaded pictures are
    // kept, as the platform caches named images. Its size comes from the file's header; its
    // pixels are decoded when first asked for (screens show pictures by name, and few ever read
    // a resource's pixels), and a file whose pixels turn out damaged then has none.
    static std::shared_ptr<Image> named(const std::string& name);
    static void clearNamedCache();

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // The resource name (named images and placeholders), else empty.
    const std::string& name() const { return name_; }
    bool isPlaceholder() const { return placeholder_; }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    double scale() const { return scale_; }
    // Points: pixels divided by the scale (a placeholder has a size but no pixels).
    Size size() const { return {width_ / scale_, height_ / scale_}; }
    const std::vector<std::uint8_t>& pixels() const;
    // The colour of one pixel (clear outside the picture).
    Color pixelAt(int x, int y) const;

    // Encodes; empty for a placeholder. `quality` is 0...1, as the platform takes it.
    std::vector<std::uint8_t> pngData() const;
    std::vector<std::uint8_t> jpegData(double quality) const;

    // The picture redrawn into `size` points at `scale` pixels per point (scale 0 keeps this
    // picture's scale). A placeholder stays a placeholder of the new size.
    std::shared_ptr<Image> drawnAt(Size size, double scale = 0) const;

  private:
    // The picture a decoder gave, keeping its size in points when it came reduced; none when it
    // was refused.
    static std::shared_ptr<Image> fromDecoded(codec::Decoded decoded, double scale);
    struct Private {};

  public:
    Image(Private, int width, int height, std::vector<std::uint8_t> rgba, double scale,
          std::string name, bool placeholder);

  private:
    int width_ = 0;
    int height_ = 0;
    double scale_ = 1;
    // A resource's file until its pixels are first asked for, then its pixels.
    mutable std::once_flag decoded_;
    mutable std::vector<std::uint8_t> encoded_;
    mutable std::vector<std::uint8_t> rgba_;
    std::string name_;
    bool placeholder_ = false;
};

}  // namespace ui
