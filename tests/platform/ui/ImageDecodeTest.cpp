#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/ImageCodec.h"
#include "support/PngByHand.h"

namespace {

using testing_support::blackPng;
using testing_support::Bytes;
using testing_support::pngFile;
using testing_support::PngSpec;
using ui::codec::Refusal;

const char* nameOf(Refusal refusal) {
    switch (refusal) {
        case Refusal::None:
            return "None";
        case Refusal::Unsupported:
            return "Unsupported";
        case Refusal::TooLarge:
            return "TooLarge";
        case Refusal::Damaged:
            return "Damaged";
    }
    return "?";
}

Bytes bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// 32 x 32, four flat quadrants of one whole JPEG block group each: red, green / blue, white.
Bytes quadrantsJpeg(double quality) {
    const std::uint8_t colours[4][3] = {
        {220, 20, 20}, {20, 220, 20}, {20, 20, 220}, {250, 250, 250}};
    std::vector<std::uint8_t> rgba(32 * 32 * 4, 255);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const auto* colour = colours[(y / 16) * 2 + x / 16];
            std::copy(colour, colour + 3, rgba.begin() + (y * 32 + x) * 4);
        }
    }
    return ui::Image::fromPixels(32, 32, rgba)->jpegData(quality);
}

Bytes truncated(Bytes data, size_t keep) {
    data.resize(keep);
    return data;
}

// Sets the frame header's height and width, leaving the data as it is.
Bytes claimingJpegSize(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

TEST(ImageDecode, PngOfEveryColourTypeBecomesRgba) {
    struct Case {
        const char* name;
        PngSpec spec;
        Bytes rgba;
    };
    const Case cases[] = {
        {"1-bit grey",
         {3, 1, 1, 0, {0, 0b1010'0000}},
         {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
        {"16-bit RGB",
         {2, 1, 16, 2, {0, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0x12, 0x34}},
         {255, 0, 128, 255, 0, 255, 18, 255}},
        {"palette with transparency",
         {2, 2, 8, 3, {0, 0, 1, 0, 1, 0}, 0, {{"PLTE", {10, 20, 30, 40, 50, 60}}, {"tRNS", {128}}}},
         {10, 20, 30, 128, 40, 50, 60, 255, 40, 50, 60, 255, 10, 20, 30, 128}},
        {"grey and alpha", {1, 1, 8, 4, {0, 100, 50}}, {100, 100, 100, 50}},
        // Adam7 on 2 x 2: pass 1 holds (0,0), pass 6 (1,0), pass 7 the second row.
        {"interlaced grey",
         {2, 2, 8, 0, {0, 10, 0, 20, 0, 30, 40}, 1},
         {10, 10, 10, 255, 20, 20, 20, 255, 30, 30, 30, 255, 40, 40, 40, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = ui::Image::decode(pngFile(c.spec));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), static_cast<int>(c.spec.width));
        EXPECT_EQ(image->pixelHeight(), static_cast<int>(c.spec.height));
        EXPECT_EQ(image->pixels(), c.rgba);
    }
}

TEST(ImageDecode, JpegKeepsItsSizeAndWhereEachColourIs) {
    // Full colour resolution at the top quality, halved colours below.
    for (const auto& [quality, tolerance] : {std::pair{1.0, 4}, std::pair{0.5, 8}}) {
        SCOPED_TRACE(quality);
        const auto image = ui::Image::decode(quadrantsJpeg(quality));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), 32);
        EXPECT_EQ(image->pixelHeight(), 32);
        const struct {
            int x, y;
            int rgb[3];
        } probes[] = {{8, 8, {220, 20, 20}},
                      {24, 8, {20, 220, 20}},
                      {8, 24, {20, 20, 220}},
                      {24, 24, {250, 250, 250}}};
        for (const auto& p : probes) {
            const size_t i = static_cast<size_t>((p.y * 32 + p.x) * 4);
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(image->pixels()[i + static_cast<size_t>(c)], p.rgb[c], tolerance)
                    << "at " << p.x << "," << p.y;
            }
            EXPECT_EQ(image->pixels()[i + 3], 255);
        }
    }
}

TEST(ImageDecode, RefusesOtherFormatsAndDamagedFiles) {
    const Bytes png = blackPng(40, 30);
    const Bytes jpeg = quadrantsJpeg(0.8);
    Bytes flipped = png;
    flipped[flipped.size() - 20] ^= 0x40;  // inside the pixel data: its checksum fails

    // The smallest GIF: 1 x 1, two colours, pixel 0 (LZW: clear, 0, end).
    const Bytes gif = {'G',  'I', 'F',  '8',  '9',  'a',  1, 0, 1, 0, 0x80, 0, 0,  // screen
                       0,    0,   0,    0xFF, 0xFF, 0xFF,                          // colours
                       0x2C, 0,   0,    0,    0,    1,    0, 1, 0, 0,              // image
                       2,    2,   0x44, 0x01, 0,    0x3B};
    const struct {
        const char* name;
        Bytes data;
        Refusal refusal;
    } cases[] = {
        // A 16-bit PNM whose header promises six bytes of pixels and brings two.
        {"16-bit PNM", bytesOf("P6\n1 1\n65535\n\x12\x34"), Refusal::Unsupported},
        {"GIF", gif, Refusal::Unsupported},
        {"text", bytesOf("<html>not a picture</html>"), Refusal::Unsupported},
        {"nothing", {}, Refusal::Unsupported},
        {"PNG signature alone", truncated(png, 8), Refusal::Damaged},
        {"PNG cut in its pixels", truncated(png, png.size() - 20), Refusal::Damaged},
        {"PNG without its end", truncated(png, png.size() - 12), Refusal::Damaged},
        {"PNG with a flipped bit", flipped, Refusal::Damaged},
        {"JPEG start alone", truncated(jpeg, 3), Refusal::Damaged},
        {"JPEG cut in half", truncated(jpeg, jpeg.size() / 2), Refusal::Damaged},
        {"JPEG without its end", truncated(jpeg, jpeg.size() - 2), Refusal::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(nameOf(ui::codec::decode(c.data).refusal), nameOf(c.refusal));
        EXPECT_EQ(ui::Image::decode(c.data), nullptr);
    }
    // The undamaged originals decode.
    EXPECT_TRUE(ui::Image::decode(png));
    EXPECT_TRUE(ui::Image::decode(jpeg));
}

TEST(ImageDecode, PicturesOverThePixelBudgetAreRefusedFromTheirHeader) {
    const Bytes bomb = blackPng(16000, 16000);  // 1 GB of RGBA
    ASSERT_LT(bomb.size(), 64u * 1024);
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"PNG of 16000 x 16000", bomb},
        // One byte of pixel data: read, it would be damaged; only the header can have answered.
        {"PNG header claiming 16000 x 16000", pngFile({16000, 16000, 8, 6, {0}})},
        {"PNG header claiming 4097 x 4096", pngFile({4097, 4096, 8, 6, {0}})},
        {"PNG header claiming 16385 x 1", pngFile({16385, 1, 8, 6, {0}})},
        {"JPEG header claiming 16000 x 16000", claimingJpegSize(quadrantsJpeg(0.8), 16000, 16000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(nameOf(ui::codec::decode(c.data).refusal), "TooLarge");
        EXPECT_EQ(ui::Image::decode(c.data), nullptr);
    }

    // The budget itself is a picture the app can show.
    const auto largest = ui::Image::decode(blackPng(4096, 4096));
    ASSERT_TRUE(largest);
    EXPECT_EQ(static_cast<std::uint64_t>(largest->pixelWidth()) * largest->pixelHeight(),
              ui::codec::kMaximumPixels);
    EXPECT_EQ(largest->pixelAt(4095, 4095), ui::Color::rgb(0, 0, 0));
    const auto panorama = ui::Image::decode(blackPng(ui::codec::kMaximumSide, 2));
    ASSERT_TRUE(panorama);
    EXPECT_EQ(panorama->pixelWidth(), 16384);
}

// A photo over the budget (a phone's 108-megapixel camera) comes reduced to fit it when it can be
// read row by row; one that must be held whole, or wider than the side bound, is refused still,
// and so is every such picture from elsewhere.
TEST(ImageDecode, APhotoOverTheBudgetIsReducedToFitIt) {
    const Bytes photo = blackPng(12000, 9000);
    EXPECT_STREQ(nameOf(ui::codec::decode(photo).refusal), "TooLarge");
    const auto fitted = ui::codec::decodeFitting(photo);
    ASSERT_STREQ(nameOf(fitted.refusal), "None");
    EXPECT_EQ(fitted.bitmap.width, 4729);
    EXPECT_EQ(fitted.bitmap.height, 3547);
    EXPECT_EQ(fitted.bitmap.fullWidth, 12000);
    EXPECT_EQ(fitted.bitmap.rgba.at(4 * (4729 * 3546 + 4728)), 0);

    Bytes progressive = claimingJpegSize(quadrantsJpeg(0.8), 12000, 9000);
    for (size_t i = 0; i + 1 < progressive.size(); ++i) {
        if (progressive[i] == 0xFF && progressive[i + 1] == 0xC0) {
            progressive[i + 1] = 0xC2;
            break;
        }
    }
    const struct {
        const char* name;
        Bytes data;
    } refused[] = {
        {"interlaced PNG", pngFile({12000, 9000, 8, 6, {0}, 1})},
        {"progressive JPEG", progressive},
        {"PNG of a side past the bound", pngFile({16385, 1100, 8, 6, {0}})},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(nameOf(ui::codec::decodeFitting(c.data).refusal), "TooLarge");
    }

    // Within the budget a photo is whole; past it, the largest size of its aspect within.
    using ui::codec::PixelSize;
    const std::pair<PixelSize, PixelSize> sizes[] = {
        {{4096, 4096}, {4096, 4096}},  {{16384, 16384}, {4096, 4096}},
        {{12000, 9000}, {4729, 3547}}, {{16384, 1100}, {15807, 1061}},
        {{16384, 2}, {16384, 2}},      {{1, 16384}, {1, 16384}},
    };
    for (const auto& [full, within] : sizes) {
        EXPECT_EQ(ui::codec::fittedSize(full), within) << full.width << "x" << full.height;
        EXPECT_LE(std::uint64_t{within.width} * within.height, ui::codec::kMaximumPixels);
    }
}

TEST(ImageDecode, ReducedSizeCoversWhatIsAskedInThePicturesAspect) {
    using ui::codec::Cover;
    using ui::codec::PixelSize;
    const struct {
        PixelSize full;
        Cover cover;
        PixelSize reduced;
    } cases[] = {
        {{4096, 4096}, {650, 0}, {650, 650}},
        {{4096, 4096}, {160, 160}, {160, 160}},
        {{4096, 1024}, {100, 400}, {1600, 400}},  // the height decides
        {{4096, 1024}, {400, 100}, {400, 100}},
        {{300, 200}, {650, 0}, {300, 200}},  // never larger than the picture
        {{300, 200}, {0, 0}, {300, 200}},    // asks nothing
        {{1, 4096}, {0, 10}, {1, 10}},       // a side never goes below one pixel
        {{1000, 3}, {10, 0}, {10, 1}},
    };
    for (const auto& c : cases) {
        const auto reduced = ui::codec::reducedSize(c.full, c.cover);
        EXPECT_EQ(reduced, c.reduced)
            << c.full.width << "x" << c.full.height << " for " << c.cover.width << "x"
            << c.cover.height << ": " << reduced.width << "x" << reduced.height;
    }
}

// Each reduced pixel is the average of the source pixels under it; the picture keeps its size in
// points; the JPEG decoder's own scaling and our averaging meet at the asked size.
TEST(ImageDecode, DecodesNoLargerThanItsCoverNeeds) {
    // 64 x 32 in four flat quadrants, so that every reduced pixel lies within one.
    const std::uint8_t colours[4][4] = {
        {200, 10, 10, 255}, {10, 200, 10, 255}, {10, 10, 200, 128}, {250, 250, 250, 255}};
    std::vector<std::uint8_t> rgba(64 * 32 * 4);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            const auto* colour = colours[(y / 16) * 2 + x / 32];
            std::copy(colour, colour + 4, rgba.begin() + (y * 64 + x) * 4);
        }
    }
    const Bytes png = ui::Image::fromPixels(64, 32, rgba)->pngData();
    const struct {
        const char* name;
        Bytes data;
        ui::codec::Cover cover;
        int width, height;
        int tolerance;
    } cases[] = {
        {"PNG by four", png, {16, 0}, 16, 8, 0},
        {"PNG by three and a bit", png, {0, 10}, 20, 10, 0},
        {"JPEG by its decoder alone", quadrantsJpeg(1.0), {4, 4}, 4, 4, 8},
        {"JPEG by its decoder and then averaged", quadrantsJpeg(1.0), {6, 0}, 6, 6, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto whole = ui::Image::decode(c.data);
        const auto image = ui::Image::decode(c.data, 1, c.cover);
        ASSERT_TRUE(whole && image);
        EXPECT_EQ(image->pixelWidth(), c.width);
        EXPECT_EQ(image->pixelHeight(), c.height);
        EXPECT_NEAR(image->size().width, whole->size().width, 1e-9);
        EXPECT_NEAR(image->size().height, whole->size().height, 0.5 / image->scale());
        // The corners' colours, as the whole picture has them.
        for (const auto& [x, y] :
             {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
            const auto expected =
                whole->pixelAt(x * (whole->pixelWidth() - 1), y * (whole->pixelHeight() - 1));
            const auto got = image->pixelAt(x * (c.width - 1), y * (c.height - 1));
            EXPECT_NEAR(got.red * 255, expected.red * 255, c.tolerance);
            EXPECT_NEAR(got.green * 255, expected.green * 255, c.tolerance);
            EXPECT_NEAR(got.blue * 255, expected.blue * 255, c.tolerance);
            EXPECT_NEAR(got.alpha * 255, expected.alpha * 255, c.tolerance);
        }
    }

    // An interlaced picture is reduced once whole: 10, 20, 30 and 40 average to 25.
    const auto interlaced = ui::Image::decode(pngFile({2, 2, 8, 0, {0, 10, 0, 20, 0, 30, 40}, 1}),
                                              1, ui::codec::Cover{1, 1});
    ASSERT_TRUE(interlaced);
    EXPECT_EQ(interlaced->pixels(), (Bytes{25, 25, 25, 255}));

    // A bomb within the budget comes out at the size asked for.
    const auto bomb = ui::codec::decode(blackPng(4096, 4096), ui::codec::Cover{160, 160});
    ASSERT_TRUE(bomb);
    EXPECT_EQ(bomb.bitmap.width, 160);
    EXPECT_EQ(bomb.bitmap.rgba.size(), 160u * 160 * 4);
    EXPECT_EQ(bomb.bitmap.fullWidth, 4096);
    // Over it, refused as ever.
    EXPECT_EQ(ui::codec::decode(blackPng(16000, 16000), ui::codec::Cover{160, 160}).refusal,
              Refusal::TooLarge);
}

}  // namespace
