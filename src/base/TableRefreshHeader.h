#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/services/Refresh.h"
#include "platform/ui/Image.h"

// The pull-down refresh control of every paged list: the platform's control showing only the
// frames "loading@2x0" ... "loading@2x47" (a turning chuck), without texts. Idle, the 48 frames
// follow the pull; pulling far enough and refreshing, frames 1 to 47 cycle.
//
//     auto header = ui::make<TableRefreshHeader>(core::weakCallback(this, &List::reload));
//     svc::setRefreshHeader(*tableView, header);
//     header->beginRefreshing();  // runs the callback as a pull does
//     ...                         // the list ends it: header->endRefreshing()
class TableRefreshHeader : public svc::RefreshHeader {
  public:
    static constexpr int kFrameCount = 48;

  protected:
    using RefreshHeader::RefreshHeader;
    void prepare() override;

  public:
    // The frames `from` to `to` (both included) of "loading@2x%zd".
    static std::vector<std::shared_ptr<ui::Image>> loadingFrames(int from, int to);
    static std::string loadingFrameName(int frame) { return "loading@2x" + std::to_string(frame); }
};
