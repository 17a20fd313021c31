#include "video/VideoSuitCell.h"

#include "base/Pubilc.h"
#include "platform/services/ImageCache.h"

// Fills the inherited cover, title and uploader views from a related video model, the same way the
// grid cell fills them.
void VideoSuitCell::parseData(const SkillVideoModel& model) {
    svc::ImageCache::shared().setImage(videoFirstimage(), Pubilc::URLEncodedString(model.vCover));
    descLabel()->setText(model.vTitle);
    DOCLabel()->setText(model.uName);
}
