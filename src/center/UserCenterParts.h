#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TagFlow.h"
#include "center/UserTableHeaderView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "protocol/Replies.h"

// What the own and another user's centre share: the header's installation and filling, the
// counters' lists and the centre record's reply.
namespace center {

// A header for these tags, clipped to its bounds, installed on the table as its stretchy header
// (in place of the one before), with the table's rows set up under it.
std::shared_ptr<UserTableHeaderView> installHeader(ui::TableView& table,
                                                   const std::vector<std::string>& tags);

// The three counts of a centre record as texts: "videoFolCount", "artFolCount" and "folCount";
// all "0" while there is no record.
struct Counts {
    std::string concern = "0";
    std::string star = "0";
    std::string zhuis = "0";
};
Counts countsOf(const protocol::user::CentreInfo& record);
void showCounts(UserTableHeaderView& header, const Counts& counts);

// Fills the header with the user's avatar (from its address, through the image cache), the
// blurred avatar behind it, the nickname and the sex icon ("男" or "女"). The blurred picture,
// decoded for the background's size and blurred off the main loop, arrives later and goes to the
// header `currentHeader` gives at that moment.
void showUser(const std::shared_ptr<UserTableHeaderView>& header, const std::string& avatar,
              const std::string& name, const std::string& sex,
              std::function<std::shared_ptr<UserTableHeaderView>()> currentHeader);

}  // namespace center
