#include "video/CTPBrightnessView.h"

const std::shared_ptr<CTPBrightnessView>& CTPBrightnessView::sharedBrightnessView() {
    static const auto overlay = std::make_shared<CTPBrightnessView>();
    return overlay;
}
