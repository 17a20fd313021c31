#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Image.h"
#include "support/Harness.h"

namespace {

struct Picture {
    std::string name;
    ui::Size points;
    bool opaque;  // drawn on a background of its own, not over the view behind it
};

// Every picture the machining screens name: the cards, the reference drawings of each thread
// type, the books' covers, the drawing panel's pointer and bar button, the keypad's delete key.
std::vector<Picture> machiningPictures() {
    std::vector<Picture> pictures = {
        {"exchange", {290, 440}, true}, {"BooksRecommended", {290, 440}, true},
        {"Artboard", {32, 12}, false},  {"select1", {24, 24}, false},
        {"select", {24, 24}, false},    {"kbDelete", {26, 18}, false},
    };
    const std::map<std::string, int> drawings = {
        {"index0-", 4}, {"indexWithin0-", 2}, {"index1-", 2}, {"indexWithin1-", 2}, {"index2-", 3},
        {"index3-", 2}, {"indexWithin3-", 2}, {"index4-", 2}, {"index5-", 2},       {"index6-", 1},
    };
    for (const auto& [prefix, count] : drawings) {
        for (int k = 1; k <= count; ++k) {
            pictures.push_back({prefix + std::to_string(k), {360, 150}, true});
        }
    }
    for (int row = 1; row <= 10; ++row) {
        pictures.push_back({"recommended books" + std::to_string(row), {72, 96}, true});
    }
    return pictures;
}

double difference(const ui::Color& a, const ui::Color& b) {
    return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) +
           std::abs(a.alpha - b.alpha);
}

class MachiningImagesTest : public testing_support::HarnessTest {
  protected:
    void SetUp() override { ui::Image::clearNamedCache(); }
    void TearDown() override { ui::Image::clearNamedCache(); }
};

// Each picture is built into the resources as a 2x PNG of its size in points, has something drawn
// on it, and no two names share one picture (a sketch copied under a second name).
TEST_F(MachiningImagesTest, EveryNamedPictureIsBuiltAtItsSize) {
    std::map<size_t, std::string> seen;  // by a hash of the pixels
    for (const Picture& expected : machiningPictures()) {
        SCOPED_TRACE(expected.name);
        const auto image = ui::Image::named(expected.name);
        ASSERT_FALSE(image->isPlaceholder());
        EXPECT_EQ(image->scale(), 2);
        EXPECT_EQ(image->size(), expected.points);

        const ui::Color corner = image->pixelAt(0, 0);
        EXPECT_EQ(corner.alpha, expected.opaque ? 1.0 : 0.0);
        bool drawn = false;
        for (int y = 0; y < image->pixelHeight() && !drawn; ++y) {
            for (int x = 0; x < image->pixelWidth() && !drawn; ++x) {
                drawn = difference(image->pixelAt(x, y), corner) > 1;
            }
        }
        EXPECT_TRUE(drawn);

        const auto& pixels = image->pixels();
        const size_t hash = std::hash<std::string_view>{}(
            {reinterpret_cast<const char*>(pixels.data()), pixels.size()});
        const auto [other, unique] = seen.emplace(hash, expected.name);
        EXPECT_TRUE(unique) << "the same picture as " << other->second;
    }
}

}  // namespace
