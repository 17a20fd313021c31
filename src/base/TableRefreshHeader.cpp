/*
 * Loads the turning frames by name and gives them to the pull-down header for its idle, pulling
 * and refreshing states, with no texts.
 */
#include "base/TableRefreshHeader.h"

#include "platform/ui/Label.h"

std::vector<std::shared_ptr<ui::Image>> TableRefreshHeader::loadingFrames(int from, int to) {
    std::vector<std::shared_ptr<ui::Image>> frames;
    for (int frame = from; frame <= to; ++frame) {
        frames.push_back(ui::Image::named(loadingFrameName(frame)));
    }
    return frames;
}

void TableRefreshHeader::prepare() {
    RefreshHeader::prepare();
    lastUpdatedTimeLabel()->setHidden(true);
    stateLabel()->setHidden(true);
    setImages(loadingFrames(0, kFrameCount - 1), svc::RefreshState::Idle);
    // Frame 0 shows only while idle; pulling and refreshing cycle frames 1 to 47.
    const auto turning = loadingFrames(1, kFrameCount - 1);
    setImages(turning, svc::RefreshState::Pulling);
    setImages(turning, svc::RefreshState::Refreshing);
}
