/*
 * Sets the pull-up footer to show only frames 1 to 47 while refreshing, with its refreshing title
 * and state label hidden.
 */
#include "base/TableRefreshFooter.h"

#include "base/TableRefreshHeader.h"
#include "platform/ui/Label.h"

void TableRefreshFooter::prepare() {
    RefreshFooter::prepare();
    setImages(TableRefreshHeader::loadingFrames(1, TableRefreshHeader::kFrameCount - 1),
              svc::RefreshState::Refreshing);
    setRefreshingTitleHidden(true);
    stateLabel()->setHidden(true);
}
