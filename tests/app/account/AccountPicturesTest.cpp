// The account screens' and shared widgets' pictures are drawn at build time at their sizes.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/Image.h"
#include "support/Harness.h"

namespace {

class AccountPictures : public testing_support::HarnessTest {
  protected:
    // Clears the named-image cache before each test, so every lookup below loads its picture anew
    // instead of reusing one loaded earlier.
    void SetUp() override { ui::Image::clearNamedCache(); }
};

TEST_F(AccountPictures, EachIsBuiltAtItsSize) {
    struct Picture {
        const char* name;
        ui::Size points;
    };
    const Picture pictures[] = {
        {"wecome0", {375, 667}},        {"wecome1", {375, 667}},   {"wecome2", {375, 667}},
        {"registerAvatar", {120, 120}}, {"qqLoginIcon", {24, 24}}, {"whiterCancel", {24, 24}},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const auto image = ui::Image::named(picture.name);
        // A placeholder means no picture of that name was found. The assert ends the test there,
        // and the trace names the picture.
        ASSERT_FALSE(image->isPlaceholder());
        EXPECT_EQ(image->scale(), 2);
        EXPECT_EQ(image->size(), picture.points);
    }
}

}  // namespace
