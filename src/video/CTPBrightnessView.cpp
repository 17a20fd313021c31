#include "video/CTPBrightnessView.h"

const std::shared_ptr<CTPBrightnessView>& CTPBrightnessView::sharedBrightnessView() {
    static const auto overlay = ui::make<CTPBrightnessView>();
    return overlay;
}
