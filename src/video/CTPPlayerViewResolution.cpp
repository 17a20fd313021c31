// The player view's resolutions: the same video at several addresses, offered by the overlay's
// resolution button; choosing one plays its address on from the second reached.

#include "video/CTPPlayerView.h"

void CTPPlayerView::setResolutionDic(std::vector<std::pair<std::string, std::string>> resolutions) {
    overlay_->resolutionBtn()->setHidden(false);
    std::vector<std::string> names;
    videoURLArray_.clear();
    for (auto& [name, address] : resolutions) {
        names.push_back(std::move(name));
        videoURLArray_.push_back(std::move(address));
    }
    overlay_->setResolutionArray(std::move(names));
}

void CTPPlayerView::changeResolution(const std::shared_ptr<ui::Button>& button) {
    const int index = button->tag() - CTPPlayerControllerView::kResolutionTagBase;
    if (index < 0 || static_cast<size_t>(index) >= videoURLArray_.size() ||
        videoURLArray_[static_cast<size_t>(index)] == videoURL_) {
        return;
    }
    const long kept = player_ ? wholeSeconds(player_->currentTime()) : 0;
    isChangeResolution_ = true;
    resetToPlayNewURL();
    setVideoURL(videoURLArray_[static_cast<size_t>(index)]);
    seekTime_ = kept;
    autoPlayTheVideo();
}
