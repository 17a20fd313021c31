// The post body both ways: what the composer sends, and how the detail reads it back.
#include "forum/PostBody.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/Image.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// A solid gray image of the given size. Tests compare these by pointer, so each call gives a
// distinct picture, and the size drives the scaling checked in rendering.
std::shared_ptr<ui::Image> picture(double width, double height) {
    return ui::Image::filled({width, height}, ui::Color::gray());
}

// A body as the composer's field holds it: text, with a picture wherever `pictures` says.
ui::AttributedString bodyWith(
    const std::vector<std::variant<std::string, std::shared_ptr<ui::Image>>>& parts) {
    // Appends each part in turn: a string as plain text, an image wrapped in a fresh text
    // attachment. This is how the composer's field holds an inserted picture.
    ui::AttributedString body;
    for (const auto& part : parts) {
        if (const auto* text = std::get_if<std::string>(&part)) {
            body.append(ui::AttributedString(*text));
        } else {
            auto attachment = std::make_shared<ui::TextAttachment>();
            attachment->image = std::get<std::shared_ptr<ui::Image>>(part);
            body.append(ui::AttributedString::withAttachment(attachment));
        }
    }
    return body;
}

// composePostBody numbers pictures by where they stand in the text, not by when they were made.
// Each attachment becomes 图片N in artContent, and artPicOccupy and pictures list the names and
// images in that same order.
TEST(PostBody, TheComposerNamesEachPictureByItsPlaceInTheText) {
    const auto a = picture(10, 10);
    const auto b = picture(20, 10);
    const auto third = picture(30, 10);
    struct Case {
        const char* what;
        ui::AttributedString body;
        std::string text;
        std::vector<std::string> names;
        std::vector<std::shared_ptr<ui::Image>> pictures;
    };
    // In the second case b comes first, so it is 图片0. a follows 看 as 图片1, and third as 图片2, so the
    // pictures list reads b, a, third.
    std::vector<Case> cases = {
        {"no picture", bodyWith({std::string("车削螺纹")}), "车削螺纹", {}, {}},
        {"B at the start, A and C at the end",
         bodyWith({b, std::string("看"), a, third}),
         "图片0看图片1图片2",
         {"图片0", "图片1", "图片2"},
         {b, a, third}},
        // A word joiner (U+2060) keeps each typed digit from running on into a name.
        {"user text that reads like a name stays text",
         bodyWith({std::string("见图片5和图片0:"), a, std::string("0")}),
         "见图片\u20605和图片\u20600:图片0\u20600",
         {"图片0"},
         {a}},
    };
    // Twelve pictures: 图片0 to 图片11, each where its picture stood.
    std::vector<std::variant<std::string, std::shared_ptr<ui::Image>>> twelve;
    std::string twelveText;
    std::vector<std::string> twelveNames;
    std::vector<std::shared_ptr<ui::Image>> twelvePictures;
    // Twelve pictures reach two-digit names (图片10, 图片11), so numbering must not stop at one digit.
    // Widths 1 to 12 keep every image distinct.
    for (int i = 0; i < 12; ++i) {
        auto p = picture(i + 1, 1);
        twelve.emplace_back(std::string("第") + std::to_string(i) + "步");
        twelve.emplace_back(p);
        twelveText += "第" + std::to_string(i) + "步图片" + std::to_string(i);
        twelveNames.push_back("图片" + std::to_string(i));
        twelvePictures.push_back(p);
    }
    cases.push_back({"twelve pictures", bodyWith(twelve), twelveText, twelveNames, twelvePictures});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto composed = composePostBody(c.body);
        EXPECT_EQ(composed.artContent, c.text);
        EXPECT_EQ(composed.artPicOccupy, c.names);
        EXPECT_EQ(composed.pictures, c.pictures);
    }
}

// postPictures pairs the names array with the address map. A key equal to a name pairs with it.
// Leftover keys fill the remaining names in order, and a name with nothing left is dropped. The
// result follows the names list, so 图片10 sorts after 图片2. With no names, 图片 keys come by number
// and other keys follow with an empty name. A map that is not a JSON object gives nothing.
TEST(PostBody, AddressesPairWithNamesByKeyElseInOrder) {
    struct Case {
        const char* what;
        const char* map;
        const char* names;
        std::vector<std::pair<std::string, std::string>> pictures;
    };
    const Case cases[] = {
        {"keyed by name, eleven and more in number order",
         R"({"图片0":"u0","图片1":"u1","图片10":"u10","图片2":"u2"})",
         R"(["图片0","图片1","图片2","图片10"])",
         {{"图片0", "u0"}, {"图片1", "u1"}, {"图片2", "u2"}, {"图片10", "u10"}}},
        {"other keys go to the names left, in order",
         R"({"a":"ua","b":"ub"})",
         R"(["图片0","图片1"])",
         {{"图片0", "ua"}, {"图片1", "ub"}}},
        {"a name without an address is left out",
         R"({"图片1":"u1"})",
         R"(["图片0","图片1"])",
         {{"图片1", "u1"}}},
        {"no names: body order, then the others",
         R"({"x":"ux","图片10":"u10","图片9":"u9"})",
         "",
         {{"图片9", "u9"}, {"图片10", "u10"}, {"", "ux"}}},
        {"not an object", R"(["u0"])", R"(["图片0"])", {}},
        {"not JSON", "{", R"(["图片0"])", {}},
        {"empty", "", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, std::string>> pictures;
        for (const auto& p : postPictures(c.map, c.names)) {
            pictures.emplace_back(p.name, p.url);
        }
        EXPECT_EQ(pictures, c.pictures);
    }
    // Addresses come back ordered by the number in each key, not by the key order in the map.
    EXPECT_THAT(postPictureURLs(R"({"图片1":"b","图片0":"a"})"), ElementsAre("a", "b"));
}

// Each name becomes a newline and an attachment character (U+FFFC). In "甲图片0乙图片1丙图片10" that puts
// the attachments at indices 2, 5 and 8.
TEST(PostBody, RenderingPlacesEachPictureOnItsOwnNameOnANewLine) {
    const std::vector<std::string> names = {"图片0", "图片1", "图片10"};
    const auto wide = picture(1000, 500);
    const auto narrow = picture(200, 100);
    const auto third = picture(30, 60);
    // Pictures are looked up by index into names, so index 2 is 图片10.
    const std::map<size_t, std::shared_ptr<ui::Image>> pictures = {
        {0, wide}, {1, narrow}, {2, third}};
    const auto rendered = renderPostBody(
        "甲图片0乙图片1丙图片10", names,
        [&](size_t n) { return pictures.count(n) ? pictures.at(n) : nullptr; }, 375);

    const auto& text = rendered.text;
    EXPECT_EQ(text.string(), "甲\n\uFFFC乙\n\uFFFC丙\n\uFFFC");
    const auto at = [&](size_t index) { return text.attachmentAt(index); };
    ASSERT_TRUE(at(2) && at(5) && at(8));
    EXPECT_EQ(at(2)->image, wide);
    EXPECT_EQ(at(5)->image, narrow);
    EXPECT_EQ(at(8)->image, third);
    // 1,000 wide on a 375 screen shows 325 wide; 200 wide shows at 200.
    EXPECT_EQ(at(2)->bounds, (ui::Rect{0, 10, 325, 162.5}));
    EXPECT_EQ(at(5)->bounds, (ui::Rect{0, 10, 200, 100}));
    EXPECT_EQ(at(8)->bounds, (ui::Rect{0, 10, 30, 60}));
    // imgHeight adds each shown picture's height plus 15 for each: 162.5 + 15 + 100 + 15 + 60 + 15
    // = 367.5.
    EXPECT_DOUBLE_EQ(rendered.imgHeight, 162.5 + 15 + 100 + 15 + 60 + 15);

    // The body's text style is read at index 0: system 16, gray 4A4A4A, line spacing 4.
    const auto attributes = text.attributesAt(0);
    EXPECT_EQ(attributes.font, ui::Font::system(16));
    EXPECT_EQ(attributes.foregroundColor, ui::Color::rgb(0x4A, 0x4A, 0x4A));
    ASSERT_TRUE(attributes.paragraphStyle);
    EXPECT_EQ(attributes.paragraphStyle->lineSpacing, 4);
}

// The composer puts a word joiner into the typed 图片0. Rendering therefore replaces only the real
// placeholder, and neither rendering nor plainPostBody shows the joiner.
TEST(PostBody, ANameTypedAsTextStaysTextBesideItsPicture) {
    const auto only = picture(20, 10);
    const auto composed = composePostBody(
        bodyWith({std::string("我打的字图片0不是图"), only, std::string("结尾文字")}));
    const auto rendered = renderPostBody(
        composed.artContent, composed.artPicOccupy,
        [&](size_t n) { return n == 0 ? only : nullptr; }, 375);
    EXPECT_EQ(rendered.text.string(), "我打的字图片0不是图\n\uFFFC结尾文字");
    // The 20 × 10 picture fits under the width limit, so its height stays 10, plus the 15 gap.
    EXPECT_EQ(rendered.imgHeight, 10 + 15);
    // Before its pictures come the body shows as typed, the picture's name where it stands.
    EXPECT_EQ(plainPostBody(composed.artContent), "我打的字图片0不是图图片0结尾文字");
}

// A null image, or one with zero width or height, keeps its name as text after the newline and
// adds nothing to imgHeight.
TEST(PostBody, APictureMissingOrWithoutAreaKeepsItsName) {
    const std::vector<std::string> names = {"图片0", "图片1", "图片2"};
    const auto empty = ui::Image::fromPixels(0, 0, {});
    const auto flat = ui::Image::fromPixels(10, 0, {});
    const auto rendered = renderPostBody(
        "图片0图片1图片2", names,
        [&](size_t n) -> std::shared_ptr<ui::Image> {
            return n == 0 ? empty : n == 1 ? flat : nullptr;
        },
        375);
    EXPECT_EQ(rendered.text.string(), "\n图片0\n图片1\n图片2");
    EXPECT_EQ(rendered.imgHeight, 0);
}

// imagePlaceholderIndex accepts only 图片 followed by a plain decimal number. An empty number, a
// leading zero, a sign, trailing characters or another prefix all give no index.
TEST(PostBody, PlaceholderNamesAndTheirNumbers) {
    EXPECT_EQ(ImagePlaceholder(0), "图片0");
    EXPECT_EQ(ImagePlaceholder(11), "图片11");
    EXPECT_EQ(imagePlaceholderIndex("图片11"), 11u);
    for (const char* other : {"图片", "图片01", "图片-1", "图片1a", "图1", "picture1"}) {
        EXPECT_FALSE(imagePlaceholderIndex(other)) << other;
    }
}

}  // namespace
