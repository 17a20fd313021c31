/*
 * Installs a big view and a header behind a scroll view's content through one PullBigEffectView,
 * which later calls find again by searching the subviews.
 */
#include "base/UIScrollView+PullBig.h"

#include "base/PullBigEffectView.h"

namespace {

// The effect view setBigView put into the scroll view, which keeps the two views.
std::shared_ptr<PullBigEffectView> effectView(const ui::ScrollView& scrollView) {
    // The first PullBigEffectView among the subviews; none when setBigView has not run.
    for (const auto& sub : scrollView.subviews()) {
        if (auto effect = std::dynamic_pointer_cast<PullBigEffectView>(sub)) {
            return effect;
        }
    }
    return nullptr;
}

}  // namespace

void setBigView(ui::ScrollView& scrollView, const std::shared_ptr<ui::View>& bigView,
                const std::shared_ptr<ui::View>& headerView) {
    if (!bigView) {
        return;
    }
    // Takes off the earlier effect view together with its big view and header, so repeated calls
    // leave one of each.
    if (auto earlier = effectView(scrollView)) {
        if (auto big = earlier->bigView()) {
            big->removeFromSuperview();
        }
        if (earlier->headerView()) {
            earlier->headerView()->removeFromSuperview();
        }
        earlier->removeFromSuperview();
    }
    if (headerView) {
        headerView->setBackgroundColor(ui::Color::clear());
    }
    auto effect = ui::make<PullBigEffectView>();
    effect->setClipsToBounds(true);
    effect->setViews(bigView, headerView);
    // Both inserts go to index 0, so the effect view, inserted second, ends up behind the header,
    // and the header behind the rows.
    if (headerView) {
        scrollView.insertSubview(headerView, 0);
    }
    scrollView.insertSubview(effect, 0);
    effect->setNeedsLayout();
}

std::shared_ptr<ui::View> bigView(const ui::ScrollView& scrollView) {
    auto effect = effectView(scrollView);
    return effect ? effect->bigView() : nullptr;
}

std::shared_ptr<ui::View> headerView(const ui::ScrollView& scrollView) {
    auto effect = effectView(scrollView);
    return effect ? effect->headerView() : nullptr;
}
