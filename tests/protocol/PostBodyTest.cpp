// A post's body as the composer writes it and as the app and the server read it back.
#include "protocol/PostBody.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace {

namespace post_body = protocol::post_body;

// A body piece by piece: text, or the picture with that index among the body's pictures.
struct Picture {
    // Position in the names list passed to read, which is the value read's picture callback
    // reports.
    std::size_t index = 0;
    bool operator==(const Picture&) const = default;
};
using Piece = std::variant<std::string, Picture>;
using Pieces = std::vector<Piece>;

// Lets gtest print a Picture in failure messages.
void PrintTo(const Picture& picture, std::ostream* out) {
    *out << "<picture " << picture.index << '>';
}

// Turns read's two callbacks into one sequence. A picture is stored as the position of its name in
// names, so Picture{n} stands for names[n].
Pieces readBack(std::string_view body, const std::vector<std::string>& names) {
    Pieces pieces;
    post_body::read(
        body, names, [&](std::string text) { pieces.emplace_back(std::move(text)); },
        [&](std::size_t name) { pieces.emplace_back(Picture{name}); });
    return pieces;
}

// A std::string copy of the joiner so it can be joined with literals in the expected bodies.
const std::string kJoiner(post_body::kWordJoiner);

TEST(PostBody, WhatTheComposerWritesReadsBackAsItWasComposed) {
    struct Case {
        const char* what;
        Pieces composed;
        std::string body;  // as sent; empty: only read back
    };
    std::vector<Case> cases = {
        {"a name typed before its picture",
         {"我打的字图片0不是图", Picture{0}, "结尾文字"},
         "我打的字图片" + kJoiner + "0不是图图片0结尾文字"},
        {"a name typed after its picture",
         {Picture{0}, "上面就是图片0"},
         "图片0上面就是图片" + kJoiner + "0"},
        {"a name typed twice, before both pictures",
         {"图片1和图片1", Picture{0}, "中间", Picture{1}},
         "图片" + kJoiner + "1和图片" + kJoiner + "1图片0中间图片1"},
        {"a number typed right after a picture", {Picture{0}, "10mm"}, "图片0" + kJoiner + "10mm"},
        {"图片 typed right before a picture", {"见图片", Picture{0}}, "见图片图片0"},
    };
    // Eleven and more pictures: 图片1 begins 图片10, and each step names a picture as text too.
    Case twelve{"twelve pictures", {}, ""};
    // Twelve pictures produce names 图片10 and 图片11, which begin with 图片1, and every step also types
    // 图片1 as text.
    for (std::size_t i = 0; i < 12; ++i) {
        twelve.composed.emplace_back("第" + std::to_string(i) + "步，同图片1：");
        twelve.composed.emplace_back(Picture{i});
    }
    cases.push_back(twelve);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        post_body::Writer writer;
        std::vector<std::string> names;
        for (const auto& piece : c.composed) {
            if (const auto* text = std::get_if<std::string>(&piece)) {
                writer.text(*text);
            } else {
                writer.picture();
                // Names are built with pictureName in composing order and must equal the writer's
                // own list.
                names.push_back(post_body::pictureName(std::get<Picture>(piece).index));
            }
        }
        // The twelve-picture case has no expected body; it only checks that the body reads back as
        // composed.
        if (!c.body.empty()) {
            EXPECT_EQ(writer.body(), c.body);
        }
        EXPECT_EQ(writer.names(), names);
        EXPECT_EQ(readBack(writer.body(), writer.names()), c.composed);
    }
}

TEST(PostBody, ABodyWrittenElsewhereReadsItsNamesInOrderEachOnce) {
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::string> names;
        Pieces read;
    };
    // In the fourth case, "图片0" appears nowhere in the body and the empty name matches nothing, so
    // only names[2] = "图片1" is found and read reports index 2 between the texts 甲 and 乙.
    const Case cases[] = {
        {"a name stands once; its other occurrences are text",
         "图片0图片0",
         {"图片0"},
         {Picture{0}, "图片0"}},
        {"a name is looked for after the one before it",
         "见图片1：图片0图片1",
         {"图片0", "图片1"},
         {"见图片1：", Picture{0}, Picture{1}}},
        {"never where a digit follows", "图片10图片1", {"图片1"}, {"图片10", Picture{0}}},
        {"a name standing nowhere, and an empty one, stand for nothing",
         "甲图片1乙",
         {"图片0", "", "图片1"},
         {"甲", Picture{2}, "乙"}},
        {"a word joiner the person typed elsewhere stays",
         "甲" + kJoiner + "乙",
         {},
         {"甲" + kJoiner + "乙"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readBack(c.body, c.names), c.read);
    }
}

}  // namespace
