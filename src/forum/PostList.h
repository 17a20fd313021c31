#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forum/ExchangeModel.h"
#include "forum/UserSubjectTableCell.h"
#include "platform/core/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

// What the forum's post lists share: their records addressed by "artId", their pages, their
// rows and the wiring of the row buttons.
namespace forum {

using PostRecords = std::vector<std::shared_ptr<ExchangeModel>>;

// The record of the post in the list now, or none once the list no longer holds it: a reply
// looks its post up when it arrives, never by a row captured earlier.
std::shared_ptr<ExchangeModel> findPost(const PostRecords& records, const std::string& artId);
std::optional<int> rowOfPost(const PostRecords& records, const std::string& artId);

// The fields of a list page: "uId" (the signed-in user), "timeFlg" (taken now) and "offset" (the
// page).
core::Json pageFields(unsigned page);

// Page 0 replaces the list, any other page is appended.
void takePage(PostRecords& records, unsigned page, const core::Json& reply);

// A star toggle the server accepted: the record's star state flips and its count follows.
void toggleStar(ExchangeModel& post);
// A count as its decimal text after adding `delta` ("%zd"; a count that is not a number is 0).
std::string countPlus(const std::string& count, long long delta);

// Reloads the row of the post, if the list still holds it.
void reloadPost(ui::TableView& table, const PostRecords& records, const std::string& artId);

// The row cell of a list: reused by "BBSTableCellForBBSID" or made, given the screen as its root
// and filled with the record.
std::shared_ptr<UserSubjectTableCell> postCell(ui::TableView& table,
                                               const std::shared_ptr<ui::ViewController>& root,
                                               const ExchangeModel& post);

// Makes `action` the button's one action for `screen` (an earlier wiring is replaced) and tags
// the button.
void wireButton(ui::Button& button, const std::shared_ptr<ui::ViewController>& screen, int tag,
                std::function<void()> action);

// The title view on the navigation bar above `screen`: its own, or, for a page the title switch
// laid over a tab root, the root's. Screens take it off before pushing another screen.
void removeTitleViewFromBar(ui::ViewController& screen);

}  // namespace forum
