/*
 * Helpers that the forum's post lists share: turning a reply into shared post models, cell heights
 * and cells, star counts, button actions, and opening a post, its comments or the composer. Each
 * opening goes through push, which first clears the title view from the bar, hides the tab bar for
 * the new screen and pushes it on the current navigation stack.
 */
#include "forum/PostList.h"

#include <charconv>

#include "base/AddTitleViewController.h"
#include "base/BasisViewController.h"
#include "forum/ExchangeHomeDetailViewController.h"
#include "forum/NewBBSViewController.h"
#include "platform/ui/NavigationController.h"

namespace forum {

namespace {

void push(ui::ViewController& from, const std::shared_ptr<ui::ViewController>& screen) {
    removeTitleViewFromBar(from);
    BasisViewController::hideTabbar(screen);
    // A screen outside a navigation stack pushes nothing, though the title view is already gone.
    if (auto navigation = from.navigationController()) {
        navigation->pushViewController(screen, true);
    }
}

}  // namespace

PostRecords postsOf(const protocol::article::Posts& reply) {
    return sharedModels<ExchangeModel>(reply.articles);
}

double postHeight(const std::shared_ptr<ExchangeModel>& post) {
    return UserSubjectTableCell::calcCellHeight(*post);
}

std::string countPlus(const std::string& count, long long delta) {
    long long value = 0;
    const char* end = count.data() + count.size();
    // Example: "12" plus 1 gives "13"; "", "12a" or a number out of range counts as 0, so plus 1
    // gives "1".
    const auto [stop, error] = std::from_chars(count.data(), end, value);
    if (error != std::errc() || stop != end) {
        value = 0;
    }
    return std::to_string(value + delta);
}

void setStarred(ExchangeModel& post, bool starred) {
    // The count moves only when the state changes, so repeating a star or unstar does not count
    // twice.
    if (post.alreadyStarred != starred) {
        post.alreadyStarred = starred;
        post.artStarCount = countPlus(post.artStarCount, starred ? 1 : -1);
    }
}

std::shared_ptr<UserSubjectTableCell> postCell(ui::TableView& table,
                                               const std::shared_ptr<ui::ViewController>& root,
                                               const ExchangeModel& post,
                                               const std::string& identifier) {
    // A dequeued cell of another type casts to null and a new cell is made.
    auto cell = std::dynamic_pointer_cast<UserSubjectTableCell>(
        table.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = UserSubjectTableCell::cell(identifier);
    }
    cell->setRootViewController(root);
    cell->parseData(post);
    return cell;
}

void wireButton(ui::Button& button, const std::shared_ptr<ui::ViewController>& screen, int tag,
                std::function<void()> action) {
    const void* key = static_cast<const void*>(screen.get());
    // Targets under this screen's address are removed first, so wiring a reused button again
    // replaces its earlier action rather than adding a second one.
    button.removeTarget(key, ui::ControlEvent::TouchUpInside);
    button.setTag(tag);
    // The weak pointer ties the action to the screen's lifetime.
    button.addTarget(std::weak_ptr<const void>(screen), ui::ControlEvent::TouchUpInside,
                     [action = std::move(action)](ui::Control&) { action(); });
}

void openComments(ui::ViewController& from, const std::string& artId, const std::string& artTitle,
                  std::optional<int> index) {
    auto detail = ui::make<ExchangeHomeDetailViewController>();
    detail->setBbsID(artId);
    detail->setTitlePrefix(artTitle);
    detail->setIsBecomeFister(true);
    // Without an index the detail keeps its own.
    if (index) {
        detail->setIndex(*index);
    }
    push(from, detail);
}

void openPost(ui::ViewController& from, const ExchangeModel& post, int row,
              const std::function<void(ExchangeHomeDetailViewController&)>& prepare) {
    auto detail = ui::make<ExchangeHomeDetailViewController>();
    // `prepare` runs first, so the id, title and index set after it win over anything it sets.
    if (prepare) {
        prepare(*detail);
    }
    detail->setBbsID(post.artId);
    detail->setTitlePrefix(post.artTitle);
    detail->setIndex(row);
    push(from, detail);
}

void openComposer(ui::ViewController& from) {
    push(from, ui::make<NewBBSViewController>());
}

void removeTitleViewFromBar(ui::ViewController& screen) {
    auto* owner = &screen;
    // When the screen sits inside an AddTitleViewController, it is the parent's title view that is
    // removed; otherwise the screen's own, if it is one.
    if (auto parent = screen.parentViewController();
        parent && dynamic_cast<AddTitleViewController*>(parent.get())) {
        owner = parent.get();
    }
    if (auto* titled = dynamic_cast<AddTitleViewController*>(owner)) {
        if (const auto& title = titled->navTitleView()) {
            title->removeFromSuperview();
        }
    }
}

}  // namespace forum
