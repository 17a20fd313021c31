#pragma once

#include <memory>

#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

// A stretchy header for a scroll view (the personal centres' background picture):
//
//     setBigView(*tableView, header->backgroundView(), header);  // header: full width, 300 high
//     tableView->setContentInset({});
//
// The header's background becomes clear; a big view and a header set earlier on the same scroll
// view are taken off first. The big view moves into a clipping PullBigEffectView inserted behind
// everything in the scroll view, and the header goes just above it, so the rows are drawn over
// both. At the effect view's first layout the header is placed above the content (the top inset
// grows by its height) and scrolled into view; pulling further down stretches the big view
// (PullBigEffectView.h). Without a big view nothing happens.
void setBigView(ui::ScrollView& scrollView, const std::shared_ptr<ui::View>& bigView,
                const std::shared_ptr<ui::View>& headerView);

// The views set by setBigView, or none.
std::shared_ptr<ui::View> bigView(const ui::ScrollView& scrollView);
std::shared_ptr<ui::View> headerView(const ui::ScrollView& scrollView);
