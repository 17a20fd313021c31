/*
 * Turns skill tags into chip texts and lays tag widths out in wrapping rows, one frame per width.
 */
#include "base/TagFlow.h"

#include <cmath>

std::vector<std::string> tagNamesOf(const std::vector<protocol::SkillTag>& tags) {
    std::vector<std::string> names;
    names.reserve(tags.size());
    for (const auto& tag : tags) {
        names.push_back(tag.isuName);
    }
    return names;
}

std::vector<ui::Rect> flowTags(const std::vector<double>& widths, const TagFlow& flow) {
    std::vector<ui::Rect> frames;
    frames.reserve(widths.size());
    int row = 0;
    int inRow = 0;
    double run = 0;  // whole points
    double sum = 0;  // the row's widths, whole points
    for (const double width : widths) {
        const double candidate = run + width + flow.runGap;
        // Example with picker(top, 375): row width 345, gaps 10. With widths 100.4, 120.6 and 130,
        // the runs are 110 and then 240, the second tag standing at x 125 (15+100+10). The third
        // gives 240+130+10=380, which passes 345, so it wraps to x 15 on the next row.
        const bool wraps = (flow.wholeRunWraps ? std::trunc(candidate) : candidate) > flow.width;
        double x = flow.left;
        if (wraps) {
            ++row;
            run = sum = std::trunc(width);
            inRow = 1;
        } else {
            x = flow.left + sum + flow.gap * inRow;
            run = std::trunc(candidate);
            sum = std::trunc(sum + width);
            ++inRow;
        }
        frames.push_back({x, flow.top + flow.rowStep * row, width, flow.height});
    }
    return frames;
}
