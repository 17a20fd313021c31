#include "video/MoreVideoCommentsViewController.h"

void MoreVideoCommentsViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    panel_ = ui::make<VideoCommentsPanel>(VideoCommentsPanel::Mode::Reading, weak_from_this(),
                                          view()->bounds());
    view()->addSubview(panel_);
    requestVideoComments();
}

void MoreVideoCommentsViewController::viewDidLayoutSubviews() {
    BasisViewController::viewDidLayoutSubviews();
    panel_->setFrame(view()->bounds());
    panel_->layoutIfNeeded();
}

void MoreVideoCommentsViewController::requestVideoComments() {
    panel_->setVideoID(videoID_);
    panel_->requestVideoComments();
}
