#pragma once

#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "protocol/Replies.h"

// The names of skill tags, in order: the texts of their chips.
std::vector<std::string> tagNamesOf(const std::vector<protocol::SkillTag>& tags);

// Tags laid out in rows that wrap (the skill-tag pickers, the centre header's chips). Each row
// keeps a run: the tags' widths and the run gaps so far, in whole points; a tag whose run would
// pass `width` starts a new row. A tag stands after the whole-point sum of the widths before it
// in its row and `gap` per tag before it.
struct TagFlow {
    double left = 0;     // the x of a row's first tag
    double top = 0;      // the y of the first row
    double rowStep = 0;  // from one row's y to the next
    double height = 0;   // every tag's
    double gap = 0;      // between two tags of a row
    double runGap = 0;   // what a tag adds to its row's run besides its width
    double width = 0;    // the most a row's run may be
    // Whether a tag wraps when its run, cut to whole points, passes `width` (the video category
    // picker, registration's and the header's), or when the run as measured does (the post's
    // tag picker): a run a fraction past a whole `width` wraps only in the second.
    bool wholeRunWraps = true;

    // The skill-tag pickers' flow: tags 36 high in rows 48 apart from `top`, 10 apart within
    // 15 of either side of a screen `screenWidth` wide.
    static TagFlow picker(double top, double screenWidth) {
        return {.left = 15,
                .top = top,
                .rowStep = 48,
                .height = 36,
                .gap = 10,
                .runGap = 10,
                .width = screenWidth - 30};
    }
};

// The frames of tags of these widths, in order. Every value a run holds is a sum of widths
// (measured texts and their padding) and gaps, never negative, so dropping its fraction is the
// same towards zero or downwards.
std::vector<ui::Rect> flowTags(const std::vector<double>& widths, const TagFlow& flow);
