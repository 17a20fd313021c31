/*
 * Lists the posts the signed-in user follows, in a paged table kept by DataArray_, with cells,
 * heights and post opening taken from the forum helpers. Each page comes from the followed-posts
 * request. Star, comment, follow and compose taps go to shared forum actions. Unfollowing a post
 * removes it from this list and posts a notification for the user centre.
 */
#include "forum/ExchangeConcernViewController.h"

#include "forum/ExchangeHomeDetailViewController.h"
#include "forum/ExchangeRecommendViewController.h"
#include "forum/ForumRequest.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Weak.h"
#include "platform/ui/NavigationController.h"
#include "store/Notifications.h"

void ExchangeConcernViewController::viewDidLoad() {
    AddTitleViewController::viewDidLoad();
    setAnalyticsKeyWordsText("机械圈-关注");
    setVcType(VcType::BBS);

    using Post = std::shared_ptr<ExchangeModel>;
    // The last argument is the page loader the list calls with a page number, and it routes to
    // requeesetData.
    table_ = DataArray_.makeTable(
        *this, *view(), view()->bounds(),
        // The comment button keeps the tag it has.
        {.cell = forum::postCells(
             this, [](UserSubjectTableCell& cell, int) { return cell.bbsCommentBtn()->tag(); }),
         .height = forum::postHeight,
         .select = [this](const Post& post, int row) { forum::openPost(*this, *post, row); }},
        [this](unsigned page) { requeesetData(page); });
    table_->setBackgroundColor(backgroundColor());
    // Runs only once the table it fills exists.
    DataArray_.start();

    writeButton_ = makeWriteButton(*view());
    writeButton_->addTarget(
        weak_from_this(), ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &ExchangeConcernViewController::clickNewBBSEvents));
}

void ExchangeConcernViewController::addTableRefresh() {
    DataArray_.addRefresh();
}

void ExchangeConcernViewController::requeesetData(unsigned page) {
    // Asks for the followed posts of the page with the standard user page fields and no extra
    // ones; forum::postsOf takes the posts out of the reply.
    DataArray_.requestPage<protocol::article::kFollowed>(
        this, page, PagedListPager::userPageFields(page, {}), forum::postsOf);
}

void ExchangeConcernViewController::clickStarEvents(const std::string& bbsID) {
    forum::starPost(this, DataArray_, bbsID);
}

void ExchangeConcernViewController::clickCommentEvents(const std::string& bbsID,
                                                       const std::string& bbsTitle) {
    forum::openComments(*this, bbsID, bbsTitle);
}

void ExchangeConcernViewController::clickConcernEvents(const std::string& bbsID,
                                                       const std::string& bbsUID) {
    forum::followPost<ExchangeConcernViewController>(
        this, DataArray_, bbsID, bbsUID,
        [bbsID](ExchangeConcernViewController& self, ExchangeModel* post) {
            // Without a post in the result, the list stays as it is.
            if (!post) {
                return;
            }
            // A post no longer followed leaves the list of followed posts.
            if (post->artIsFocused) {
                // A post still followed keeps its row and only that record reloads.
                self.DataArray_.reloadRecord(bbsID);
                return;
            }
            // The post is erased before the reload so the table no longer counts it.
            self.DataArray_.erase(bbsID);
            self.DataArray_.reloadData();
            core::NotificationCenter::defaultCenter().post(notifications::kRequestUserCenterData);
        });
}

void ExchangeConcernViewController::clickNewBBSEvents() {
    forum::openComposer(*this);
}
