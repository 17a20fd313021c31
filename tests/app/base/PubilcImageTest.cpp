#include <gtest/gtest.h>

#include <random>

#include "base/Pubilc.h"
#include "platform/ui/Image.h"
#include "support/Harness.h"

namespace {

std::shared_ptr<ui::Image> noise(int width, int height) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (auto& byte : rgba) {
        byte = static_cast<std::uint8_t>(random());
    }
    return ui::Image::fromPixels(width, height, std::move(rgba));
}

}  // namespace

TEST(PubilcImage, CompressFitsInto480By800WithoutEnlarging) {
    const struct {
        ui::Size from, to;
    } cases[] = {
        {{1200, 4000}, {240, 800}},
        {{960, 1200}, {480, 600}},
        {{400, 300}, {400, 300}},
    };
    for (const auto& c : cases) {
        const auto image = ui::Image::filled(c.from, ui::Color::rgb(200, 120, 40));
        const auto result = Pubilc::imageCompressForWidth(image);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->size(), c.to);
        EXPECT_EQ(result->scale(), 1);
    }
}

TEST(PubilcImage, ImageDataKeepsSmallEncodingsAndReencodesLargeOnes) {
    const auto small = ui::Image::filled({50, 50}, ui::Color::white());
    EXPECT_EQ(Pubilc::imageData(small), small->jpegData(1.0));

    // Noise does not compress: quality 1.0 passes 1 MiB, so quality 0.1 is used.
    const auto large = noise(800, 800);
    ASSERT_GT(large->jpegData(1.0).size(), 1'048'576u);
    EXPECT_EQ(Pubilc::imageData(large), large->jpegData(0.1));
}

TEST(PubilcImage, BlurSpreadsAPointOverItsBoxAndKeepsFlatAreas) {
    // Level 0.05: n = 5, box side 3, so one pixel spreads to its neighbours only.
    std::vector<std::uint8_t> rgba(9 * 9 * 4, 0);
    for (size_t i = 3; i < rgba.size(); i += 4) {
        rgba[i] = 255;
    }
    rgba[(4 * 9 + 4) * 4] = 255 * 1;  // red impulse in the middle
    const auto blurred = Pubilc::blurryImage(ui::Image::fromPixels(9, 9, rgba), 0.05);
    ASSERT_TRUE(blurred);
    EXPECT_GT(blurred->pixelAt(3, 3).red, 0);
    EXPECT_GT(blurred->pixelAt(5, 5).red, 0);
    EXPECT_EQ(blurred->pixelAt(2, 4).red, 0);
    EXPECT_EQ(blurred->pixelAt(6, 4).red, 0);

    // Out-of-range levels use the box of level 0.5; a flat picture stays flat at the edges.
    const auto flat = ui::Image::filled({60, 40}, ui::Color::rgb(10, 20, 30));
    for (double level : {1.5, -1.0, 0.9}) {
        const auto result = Pubilc::blurryImage(flat, level);
        EXPECT_EQ(result->pixelAt(0, 0), flat->pixelAt(0, 0));
        EXPECT_EQ(result->pixelAt(59, 39), flat->pixelAt(59, 39));
    }
}

TEST(PubilcImage, SexImages) {
    const testing_support::Harness harness;  // the pictures named are the platform context's
    EXPECT_EQ(Pubilc::getUserSexImage("男")->name(), "sex_man");
    EXPECT_EQ(Pubilc::getUserSexImage("女")->name(), "sex_woman");
    EXPECT_FALSE(Pubilc::getUserSexImage("(null)"));
}
