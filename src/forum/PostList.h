#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/PagedListView.h"
#include "base/ServerToggle.h"
#include "forum/ExchangeModel.h"
#include "forum/ForumRequest.h"
#include "forum/UserSubjectTableCell.h"
#include "platform/core/Json.h"
#include "platform/core/Weak.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "store/UserInfo.h"

class ExchangeHomeDetailViewController;

// What the post lists share, in the forum and in the personal centre: their paged records
// addressed by "artId", their rows, and one set of the row buttons' actions.
namespace forum {

using PostRecords = std::vector<std::shared_ptr<ExchangeModel>>;

inline std::string postId(const std::shared_ptr<ExchangeModel>& post) {
    return post->artId;
}

// A paged list of posts in a table, found by "artId", with the star and follow toggles of its
// posts.
template <class Page>
class PostPages : public PagedTable<std::shared_ptr<ExchangeModel>, Page> {
  public:
    explicit PostPages(PagedListOptions options = {})
        : PagedTable<std::shared_ptr<ExchangeModel>, Page>(options, postId) {}

    ServerToggles stars;
    ServerToggles follows;
};

// The height of a post's row (UserSubjectTableCell::calcCellHeight).
double postHeight(const std::shared_ptr<ExchangeModel>& post);

// The posts of a post list's reply ("articles").
PostRecords postsOf(const protocol::article::Posts& reply);

// The star state the server holds now: the record takes it, and its count follows a change.
void setStarred(ExchangeModel& post, bool starred);
// A count as its decimal text after adding `delta` ("%zd"; a count that is not a number is 0).
std::string countPlus(const std::string& count, long long delta);

// The row cell of a list: reused by `identifier` or made, given the screen as its root and
// filled with the record.
std::shared_ptr<UserSubjectTableCell> postCell(
    ui::TableView& table, const std::shared_ptr<ui::ViewController>& root,
    const ExchangeModel& post,
    const std::string& identifier = UserSubjectTableCell::kReuseIdentifier);

// Makes `action` the button's one action for `screen` (an earlier wiring is replaced) and tags
// the button.
void wireButton(ui::Button& button, const std::shared_ptr<ui::ViewController>& screen, int tag,
                std::function<void()> action);

// The row tags of a post row's buttons: the star's 1001 + row, the follow's 101 + row.
inline constexpr int kStarTagBase = 1001;
inline constexpr int kRowTagBase = 101;

// Wires the star, comment and follow buttons of a post row to the screen's clickStarEvents,
// clickCommentEvents and clickConcernEvents for the row's post (held by id, not by row). The
// comment button gets `commentTag`.
template <class Screen>
void wirePostRow(Screen* screen, UserSubjectTableCell& cell, const ExchangeModel& post, int row,
                 int commentTag) {
    const auto self = screen->shared_from_this();
    const std::string id = post.artId;
    const std::string title = post.artTitle;
    const std::string author = post.uId;
    wireButton(*cell.bbsStarBtn(), self, row + kStarTagBase,
               core::weakCallback(screen, [id](Screen& list) { list.clickStarEvents(id); }));
    wireButton(*cell.bbsCommentBtn(), self, commentTag,
               core::weakCallback(screen, [id, title, row](Screen& list) {
                   if constexpr (requires { list.clickCommentEvents(id, title, row); }) {
                       list.clickCommentEvents(id, title, row);
                   } else {
                       list.clickCommentEvents(id, title);
                   }
               }));
    wireButton(*cell.bbsConcernBtn(), self, row + kRowTagBase,
               core::weakCallback(
                   screen, [id, author](Screen& list) { list.clickConcernEvents(id, author); }));
}

// The cells of a post list: the forum's post cell (reused under `identifier`), its root the
// screen, its buttons wired to the screen's click*Events (wirePostRow), the comment button tagged
// `commentTag` of the cell and its row.
using PostCells = ListCells<ui::TableView, ui::TableViewCell, std::shared_ptr<ExchangeModel>>;
template <class Screen>
PostCells postCells(Screen* screen,
                    std::function<int(UserSubjectTableCell& cell, int row)> commentTag,
                    std::string identifier = UserSubjectTableCell::kReuseIdentifier) {
    return [screen, commentTag = std::move(commentTag), identifier = std::move(identifier)](
               ui::TableView& table, ui::IndexPath indexPath,
               const std::shared_ptr<ExchangeModel>& post) -> std::shared_ptr<ui::TableViewCell> {
        auto cell = postCell(table, screen->shared_from_this(), *post, identifier);
        wirePostRow(screen, *cell, *post, indexPath.row, commentTag(*cell, indexPath.row));
        return cell;
    };
}

// Reads a post's star and follow from its detail, on a page of comments past the first (which
// counts no view): `take` shows them and gives the state in question.
template <class Screen>
ServerToggle::Read readPost(Screen* screen, const std::string& artId,
                            std::function<bool(Screen&, const protocol::PostDetail&)> take) {
    return server_toggle::read<protocol::article::kDetail>(
        screen, {.artId = artId, .page = PagedListPager::pageFields(1)},
        [take = std::move(take)](Screen& shown,
                                 const protocol::article::Detail& reply) -> std::optional<bool> {
            if (!reply.artComReply.article) {
                return std::nullopt;
            }
            return take(shown, *reply.artComReply.article);
        });
}

// A row's star button (ServerToggle): the record's star and count show the state the server
// holds, and its row is drawn again (if the list still holds it).
template <class Screen, class Page>
void starPost(Screen* screen, PostPages<Page>& posts, const std::string& artId) {
    const auto* record = posts.find(artId);
    if (!record) {
        return;
    }
    const auto show = [&posts, artId](bool starred, const std::string* count) {
        if (auto* shown = posts.find(artId)) {
            setStarred(**shown, starred);
            if (count) {
                (*shown)->artStarCount = *count;
            }
            posts.reloadRecord(artId);
        }
    };
    server_toggle::tap<Screen>(posts.stars[artId], screen, !(*record)->alreadyStarred,
                               readPost<Screen>(screen, artId,
                                                [show](Screen&, const protocol::PostDetail& read) {
                                                    show(read.alreadyStarred, &read.artStarCount);
                                                    return read.alreadyStarred;
                                                }),
                               server_toggle::postStar(artId),
                               [show](Screen&, bool starred) { show(starred, nullptr); });
}

// A row's follow button (ServerToggle); one's own post is not followed. The record's flag shows
// the state the server holds, and `followed` does what the list does once the follow has changed
// (or a tap has reached the state asked for), given the record (none when the list no longer
// holds it).
template <class Screen, class Page>
void followPost(Screen* screen, PostPages<Page>& posts, const std::string& artId,
                const std::string& authorId,
                std::function<void(Screen&, ExchangeModel* post)> followed) {
    const auto* record = posts.find(artId);
    if (!record || authorId == UserInfo::shareInstance().uID()) {
        return;
    }
    const auto show = [&posts, artId, followed](Screen& list, bool focused, bool changedOnly) {
        auto* shown = posts.find(artId);
        ExchangeModel* found = shown ? shown->get() : nullptr;
        if (changedOnly && (!found || found->artIsFocused == focused)) {
            return;
        }
        if (found) {
            found->artIsFocused = focused;
        }
        followed(list, found);
    };
    server_toggle::tap<Screen>(
        posts.follows[artId], screen, !(*record)->artIsFocused,
        readPost<Screen>(screen, artId,
                         [show](Screen& list, const protocol::PostDetail& read) {
                             show(list, read.artIsFocused, true);
                             return read.artIsFocused;
                         }),
        server_toggle::postFollow(artId),
        [show](Screen& list, bool focused) { show(list, focused, false); });
}

// A row's comment button: the post opens with its comment field focused; `index` is the row it
// was opened from, when the list tells it.
void openComments(ui::ViewController& from, const std::string& artId, const std::string& artTitle,
                  std::optional<int> index = std::nullopt);
// A row of a post list: the post's detail opens, told the row; `prepare` tells it what else the
// list does.
void openPost(ui::ViewController& from, const ExchangeModel& post, int row,
              const std::function<void(ExchangeHomeDetailViewController&)>& prepare = {});
// The write button: the composer opens.
void openComposer(ui::ViewController& from);

// The title view on the navigation bar above `screen`: its own, or, for a page the title switch
// laid over a tab root, the root's. Screens take it off before pushing another screen.
void removeTitleViewFromBar(ui::ViewController& screen);

}  // namespace forum
