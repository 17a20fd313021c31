/*
 * Checks images and text in the ui layer. Pictures are built from pixels, encoded to PNG and JPEG,
 * and scaled, and named pictures are loaded and cached from the resources folder. Attributed
 * strings keep attribute runs through edits, and text layout must agree with plain measuring on
 * line count and size. Ranges and lengths count characters, not UTF-8 bytes, as the Chinese
 * strings show.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Text.h"
#include "support/Harness.h"

using namespace ui;

namespace {

class ImageTest : public testing_support::HarnessTest {
  protected:
    void SetUp() override { Image::clearNamedCache(); }
    void TearDown() override { Image::clearNamedCache(); }

    // A 3 x 2 picture with distinct pixels, one of them half transparent.
    static std::shared_ptr<Image> sample(double scale = 1) {
        std::vector<std::uint8_t> rgba = {
            255, 0,  0,  255, 0,  255, 0,  255, 0,   0,   255, 255,  //
            10,  20, 30, 255, 40, 50,  60, 128, 250, 250, 250, 255,
        };
        // The scale divides the pixel size into the point size: 3 x 2 pixels at scale 2 are 1.5 x
        // 1 points.
        return Image::fromPixels(3, 2, rgba, scale);
    }
};

TEST_F(ImageTest, PngRoundTripKeepsEveryPixelAndJpegComesClose) {
    auto image = sample();
    const auto png = image->pngData();
    ASSERT_FALSE(png.empty());
    // Every PNG starts with a fixed signature whose second byte is 'P'.
    EXPECT_EQ(png[1], 'P');
    auto back = Image::decode(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 3);
    EXPECT_EQ(back->pixelHeight(), 2);
    // PNG is lossless, so even the half-transparent pixel must come back unchanged.
    EXPECT_EQ(back->pixels(), image->pixels());

    auto big = Image::filled({64, 48}, Color::rgb(200, 100, 50));
    const auto best = big->jpegData(1.0);
    const auto worst = big->jpegData(0.1);
    ASSERT_FALSE(best.empty());
    // FF D8 is the JPEG start-of-image marker.
    EXPECT_EQ(best[0], 0xFF);
    EXPECT_EQ(best[1], 0xD8);
    // A lower quality must give a smaller file; the decoded colour only has to come within 3 of
    // the original per channel, since JPEG is lossy.
    EXPECT_LT(worst.size(), best.size());
    auto decoded = Image::decode(best);
    ASSERT_TRUE(decoded);
    const Color c = decoded->pixelAt(30, 20);
    EXPECT_NEAR(c.red * 255, 200, 3);
    EXPECT_NEAR(c.green * 255, 100, 3);
    EXPECT_NEAR(c.blue * 255, 50, 3);

    EXPECT_EQ(Image::decode(std::string("not a picture")), nullptr);
}

TEST_F(ImageTest, DrawingAtASizeScalesThePixels) {
    auto big = Image::filled({10, 10}, Color::rgb(0, 0, 255));
    // A 4 x 3 point target at scale 2 is 8 x 6 pixels, and the one-colour source stays blue
    // wherever it is sampled.
    auto drawn = big->drawnAt({4, 3}, 2);
    EXPECT_EQ(drawn->pixelWidth(), 8);
    EXPECT_EQ(drawn->pixelHeight(), 6);
    EXPECT_EQ(drawn->size(), (Size{4, 3}));
    EXPECT_EQ(drawn->pixelAt(4, 3), Color::rgb(0, 0, 255));
    EXPECT_EQ(sample(2)->size(), (Size{1.5, 1}));
}

TEST_F(ImageTest, NamedPicturesComeFromTheResourcesAndMissingOnesKeepTheirName) {
    const auto folder = harness.home() / "resources";
    std::filesystem::create_directories(folder);
    core::Paths::setResources(folder);
    const auto png = sample()->pngData();
    // The @2x suffix in the file name is what gives the loaded picture scale 2 below.
    ASSERT_TRUE(
        core::writeFileAtomically(folder / "dot@2x.png", std::string(png.begin(), png.end())));

    auto dot = Image::named("dot");
    EXPECT_FALSE(dot->isPlaceholder());
    EXPECT_EQ(dot->name(), "dot");
    EXPECT_EQ(dot->scale(), 2);
    EXPECT_EQ(dot->size(), (Size{1.5, 1}));
    EXPECT_EQ(Image::named("dot"), dot);           // cached
    EXPECT_EQ(dot->pixels(), sample()->pixels());  // decoded when first asked for

    // A file that is no picture gives a placeholder; one whose header is sound but whose end is
    // cut off (it lacks its closing chunk) has its size, and no pixels once they are asked for.
    ASSERT_TRUE(core::writeFileAtomically(folder / "text.png", "no picture"));
    // The lookup name has no extension or suffix; "text" finds text.png, which does not decode.
    EXPECT_TRUE(Image::named("text")->isPlaceholder());
    ASSERT_TRUE(
        core::writeFileAtomically(folder / "cut@2x.png", std::string(png.begin(), png.end() - 12)));
    auto cut = Image::named("cut");
    EXPECT_FALSE(cut->isPlaceholder());
    EXPECT_EQ(cut->size(), (Size{1.5, 1}));
    EXPECT_TRUE(cut->pixels().empty());
    EXPECT_EQ(cut->pixelAt(0, 0), Color::clear());

    auto missing = Image::named("backItemIcon");
    EXPECT_TRUE(missing->isPlaceholder());
    EXPECT_EQ(missing->name(), "backItemIcon");
    EXPECT_TRUE(missing->pngData().empty());
    // A name that climbs out of the resources folder is expected to give a placeholder and not
    // read the file.
    EXPECT_TRUE(Image::named("../secret")->isPlaceholder());

    // A button without a title is known by its picture's name.
    auto back = ui::make<Button>(Rect{0, 0, 40, 40});
    back->setImage(missing);
    EXPECT_EQ(back->accessibilityLabel(), "backItemIcon");
}

TEST(AttributedString, AttributesSplitAndMergeRunsAndFollowReplacements) {
    TextAttributes grey;
    grey.foregroundColor = Color::gray();
    AttributedString s("图片1 and 图片2", grey);
    TextAttributes big;
    big.font = Font::system(16);
    // Range {4, 3} is "and", which splits the grey string into three runs. The middle run gets the
    // new font and keeps the grey colour.
    s.addAttributes(big, {4, 3});
    auto runs = s.runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].first, (Range{4, 3}));
    EXPECT_EQ(runs[1].second.font, Font::system(16));
    EXPECT_EQ(runs[1].second.foregroundColor, Color::gray());

    auto picture = std::make_shared<TextAttachment>();
    s.replaceCharacters({0, 3}, AttributedString::withAttachment(picture));
    // The first 3 of 11 characters become one attachment character, so 11 − 3 + 1 = 9.
    EXPECT_EQ(s.length(), 9u);
    EXPECT_EQ(s.attachmentAt(0), picture);
    EXPECT_EQ(s.attachmentAt(1), nullptr);
    EXPECT_EQ(s.characters()[0], kAttachmentCharacter);
    s.replaceCharacters({6, 3}, "!");
    EXPECT_EQ(s.string(), "\uFFFC and !");
    // The "!" that replaced "图片2" takes the grey attributes of the text it replaced.
    EXPECT_EQ(s.attributesAt(6).foregroundColor, Color::gray());
    EXPECT_EQ(replacingCharacters("螺纹12", {2, 1}, "5"), "螺纹52");
    EXPECT_EQ(substringOf("螺纹12", {1, 2}), "纹1");
}

TEST(TextLayout, WrapsWordsAndWideCharactersAndSizesLabels) {
    const Font font = Font::system(10);  // wide characters 10 points, others 5
    const TextLayout words(AttributedString("aaaa bbbb cc"), 50, font);
    ASSERT_EQ(words.lines().size(), 2u);
    // Ten narrow characters at 5 points each fill the 50-point width exactly. The used width is 45
    // because the trailing blank is not counted, and two lines of 12 points give the height of 24.
    EXPECT_EQ(words.lines()[0].range, (Range{0, 10}));  // "aaaa bbbb " fits in 50
    EXPECT_EQ(words.usedSize(), (Size{45, 24}));

    const TextLayout wide(AttributedString("一二三四五六七"), 30, font);
    EXPECT_EQ(wide.lines().size(), 3u);
    // At three 10-point characters a line, y 15 falls in the second line (12 to 24) and x 25 in
    // its third character: 3 + 2 = 5.
    EXPECT_EQ(wide.characterIndexAt({25, 15}), 5u);
    EXPECT_EQ(wide.rectForCharacter(5), (Rect{20, 12, 10, 12}));

    auto label = ui::make<Label>(Rect{0, 0, 100, 20}, "加工库");
    label->setFont(Font::boldSystem(18));
    // Three wide characters at 18 points are 54 wide on one 22-point line. Limited to 40 points,
    // two fit per line (36), which makes two lines and a height of 44.
    EXPECT_EQ(label->sizeThatFits({}), (Size{54, 22}));
    label->setNumberOfLines(0);
    EXPECT_EQ(label->sizeThatFits({40, 0}), (Size{36, 44}));
}

// Measuring plain text wraps it without making its lines: the same lines as its layout.
TEST(TextLayout, APlainTextMeasuresAsItsLayout) {
    const Font font = Font::system(10);
    const std::string texts[] = {
        "",
        "aaaa bbbb cc",
        "  leading and trailing blanks   \n\nand\tafter a tab ",
        "一二三四五六七 mixed 宽窄 widths八九",
        "averyveryverylongwordwithoutablank then words",
        "a\n",
        std::string("bad \xff bytes \xe4\xb8 cut\n") + "ok",
    };
    for (const std::string& text : texts) {
        // Widths of 0 and 7 are narrower than one character; 52.5 falls between character
        // boundaries.
        for (const double width : {0.0, 7.0, 30.0, 52.5, 1000.0}) {
            for (const int maximumLines : {0, 1, 2}) {
                SCOPED_TRACE(text + " at " + std::to_string(width) + " in " +
                             std::to_string(maximumLines));
                const TextLayout layout(AttributedString(text), width, font, TextAlignment::Natural,
                                        maximumLines);
                // wrap takes UTF-32, so the bad bytes in the last sample must decode the same way
                // the AttributedString decodes them.
                const auto wrapped = TextLayout::wrap(toUtf32(text), font, width, maximumLines);
                EXPECT_EQ(wrapped.lines, static_cast<int>(layout.lines().size()));
                EXPECT_EQ(wrapped.size, layout.usedSize());
                EXPECT_EQ(TextLayout::measure(text, font, width, maximumLines), layout.usedSize());
            }
        }
    }
}

}  // namespace
