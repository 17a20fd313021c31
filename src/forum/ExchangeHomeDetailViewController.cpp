/*
 * Shows one forum post and its paged comments in a two-section table above a comment bar that
 * rides up with the keyboard. viewDidLoad builds the table, bar and share panel, hooks the pager
 * to requestData and pulls down the first page. Each reply puts the post into titleArray_ and
 * hands comment groups to answerlistData_, and replies superseded by a newer first page are
 * dropped. The post row is filled by parseData and measured by calcCellHeight, both routing the
 * body through pictures_, and a late picture reloads that row. Star and follow go through
 * server_toggle and tell the opener of each result, while comments and replies go out one at a
 * time and reload the comments once accepted.
 */
#include "forum/ExchangeHomeDetailViewController.h"

#include "base/CcTapGesture.h"
#include "base/LookBigImageViewController.h"
#include "base/PopupHelper.h"
#include "base/Pubilc.h"
#include "base/ServerToggle.h"
#include "base/UIViewController+Extension.h"
#include "forum/ExchangeRecommendViewController.h"
#include "forum/ForumRequest.h"
#include "forum/PostList.h"
#include "net/RequestHelper.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Weak.h"
#include "platform/services/ImageCache.h"
#include "platform/services/KeyboardManager.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "store/Notifications.h"
#include "store/UserInfo.h"

namespace {

// Horizontal inset used by the comment bar, 15 on each side of field and button, and by the title
// measure, which subtracts it twice from the screen width.
constexpr double kDetailMargin = 15;

// The share panel's fixed invitation: it does not depend on the post.
constexpr const char* kShareTitle = "车床上的难题，机械圈里问问老师傅？";

// Shared by the height pass (calcCellHeight) and the fill (parseData), so both measure the title
// in the same font.
ui::Font detailTitleFont() {
    return ui::Font::boldSystem(17);
}

// The body's look as plain text, used by bodyText whenever the post has no pictures or any is
// still missing.
ui::TextAttributes plainBodyAttributes() {
    ui::TextAttributes attributes;
    attributes.font = ui::Font::system(16);
    attributes.foregroundColor = Pubilc::colorWithHexString("4A4A4A");
    return attributes;
}

}  // namespace

ExchangeHomeDetailViewController::~ExchangeHomeDetailViewController() = default;

void ExchangeHomeDetailViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    // The post and its comments in two sections: the screen answers the table itself.
    table_ = makeListTable(shared_from_this(), this, view()->bounds());
    table_->setBackgroundColor(backgroundColor());
    view()->addSubview(table_);
    setAnalyticsKeyWordsText("机械圈-文章回答列表");

    // Both are built before the navigation item is set, so the share action in showMenu finds
    // shareView_ and shareCancel_ already made.
    buildCommentBar();
    buildSharePanel();
    setBaseItemWithObject(ui::Image::named("shareiMG"),
                          core::weakCallback(this, &ExchangeHomeDetailViewController::showMenu));

    // attach gives the pager its table and requestData as its page source; pullDown comes after
    // it, so the first page has somewhere to go.
    answerlistData_.attach(*this, table_, [this](unsigned page) { requestData(page); });
    answerlistData_.pullDown();
    addTableRefresh();

    // The keyboard's height comes as a ui::KeyboardInfo inside the notification's std::any; the
    // pointer form of any_cast yields null for anything else, so such a notification is ignored
    // rather than throwing.
    keyboardShows_ = core::NotificationCenter::defaultCenter().addObserver(
        ui::kKeyboardWillShowNotification,
        core::weakCallback(
            this, [](ExchangeHomeDetailViewController& screen, const core::Notification& note) {
                if (const auto* info = std::any_cast<ui::KeyboardInfo>(&note.object)) {
                    screen.keyboardWasShown(info->height);
                }
            }));
    keyboardHides_ = core::NotificationCenter::defaultCenter().addObserver(
        ui::kKeyboardWillHideNotification,
        core::weakCallback(this, &ExchangeHomeDetailViewController::keyboardWillBeHidden));
    // Lays out once now, with commentViewHeight_ still 0, so the bar starts at the bottom of the
    // view.
    viewDidLayoutSubviews();
}

void ExchangeHomeDetailViewController::buildCommentBar() {
    const double width = ui::Screen::size().width;
    commentBar_ = ui::make<ui::View>(ui::Rect{0, 0, width, kCommentBarHeight});
    commentBar_->setBackgroundColor(ui::Color::white());
    // The field's backdrop takes the width left after both margins and 80 points for the 70-point
    // send button and its gap: on a 375-wide screen, 375 - 30 - 80 = 265.
    tfSuperView_ =
        ui::make<ui::View>(ui::Rect{kDetailMargin, 7, width - 2 * kDetailMargin - 80, 36});
    tfSuperView_->setBackgroundColor(ui::Color::rgb(244, 244, 244));
    Pubilc::cutRoundView(tfSuperView_, 18);
    // Inset 15 on each side within its rounded backdrop, so 265 - 30 = 235 wide on that screen.
    commentTF_ = ui::make<ui::TextField>(ui::Rect{15, 0, tfSuperView_->frame().width() - 30, 36});
    commentTF_->setPlaceholder(kPlaceholder);
    commentTF_->setTag(kCommentFieldTag);
    commentTF_->setFont(ui::Font::system(15));
    commentTF_->setReturnKeyType(ui::ReturnKeyType::Send);
    // The screen is the field's delegate, so textFieldDidEndEditing resets the bar whenever
    // editing ends.
    commentTF_->setDelegate(
        std::static_pointer_cast<ExchangeHomeDetailViewController>(shared_from_this()));
    tfSuperView_->addSubview(commentTF_);
    // Right-aligned at x = width - 15 - 70, level with the field at y 7; only sizes matter here,
    // as viewDidLayoutSubviews places the bar itself.
    commentBtn_ = ui::make<ui::Button>(ui::Rect{width - kDetailMargin - 70, 7, 70, 36});
    commentBtn_->setTitle("发送");
    commentBtn_->setTitleColor(ui::Color::black());
    // The gray disabled title shows while sendComment holds the button off.
    commentBtn_->setTitleColor(ui::Color::gray(), ui::ControlState::Disabled);
    commentBtn_->setBackgroundColor(Pubilc::colorWithHexString("FFC200"));
    Pubilc::cutRoundView(commentBtn_, 18);
    commentBtn_->addTarget(
        weak_from_this(), ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &ExchangeHomeDetailViewController::clickCommentEvents));
    commentBar_->addSubview(tfSuperView_);
    commentBar_->addSubview(commentBtn_);
    view()->addSubview(commentBar_);
}

void ExchangeHomeDetailViewController::buildSharePanel() {
    const double width = ui::Screen::size().width;
    shareView_ = ui::make<ui::View>(ui::Rect{0, 0, width, kSharePanelHeight});
    shareView_->setBackgroundColor(ui::Color::white());
    auto heading = ui::make<ui::Label>(ui::Rect{0, 20, width, 24}, "分享到");
    heading->setTextAlignment(ui::TextAlignment::Center);
    shareView_->addSubview(heading);
    // Each share button carries a member-function pointer, so all four are laid out by one loop.
    struct Entry {
        const char* title;
        const char* image;
        void (ExchangeHomeDetailViewController::*action)();
    };
    const Entry entries[] = {
        {"QQ空间", "shareQzone", &ExchangeHomeDetailViewController::shareToQQZone},
        {"QQ", "shareQQ", &ExchangeHomeDetailViewController::shareToQQ},
        {"微信好友", "shareWechat", &ExchangeHomeDetailViewController::shareToFriends},
        {"朋友圈", "shareTimeline", &ExchangeHomeDetailViewController::shareToWechat},
    };
    // The width is cut into four equal columns with each 64-wide button centred in its own: on a
    // 375-wide screen step is 93.75 and the first button starts at (93.75 - 64) / 2 = 14.875.
    const double step = width / 4;
    double x = 0;
    for (const auto& entry : entries) {
        auto button = ui::make<ui::Button>(ui::Rect{x + (step - 64) / 2, 80, 64, 90});
        button->setImage(ui::Image::named(entry.image));
        button->setTitle(entry.title);
        button->setTitleColor(ui::Color::black());
        button->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                          core::weakCallback(this, entry.action));
        shareView_->addSubview(button);
        x += step;
    }
    // Fills the panel's last 60 points: with the 340-point panel it starts at y 280.
    shareCancel_ = ui::make<ui::Button>(ui::Rect{0, kSharePanelHeight - 60, width, 60});
    shareCancel_->setTitle("取消");
    shareCancel_->setTitleColor(ui::Color::black());
    shareCancel_->addTarget(
        weak_from_this(), ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &ExchangeHomeDetailViewController::dimissShareView));
    shareView_->addSubview(shareCancel_);
}

void ExchangeHomeDetailViewController::viewDidLayoutSubviews() {
    BasisViewController::viewDidLayoutSubviews();
    // Layout can run before viewDidLoad has built the table and bar; until then there is nothing
    // to place.
    if (!table_) {
        return;
    }
    const ui::Rect bounds = view()->bounds();
    // The bar sits on top of the keyboard: a 700-point view with a 300-point keyboard gives barTop
    // = 700 - 50 - 300 = 350, and the table takes the 350 above it; the max keeps the table's
    // height from going negative.
    const double barTop = bounds.height() - kCommentBarHeight - commentViewHeight_;
    commentBar_->setFrame({0, barTop, bounds.width(), kCommentBarHeight});
    table_->setFrame({0, 0, bounds.width(), std::max(barTop, 0.0)});
}

void ExchangeHomeDetailViewController::viewWillAppear(bool animated) {
    BasisViewController::viewWillAppear(animated);
    // The shared keyboard manager is off while this screen shows; the bar is moved only by this
    // screen's own keyboard observers.
    svc::KeyboardManager::shared().setEnable(false);
}

void ExchangeHomeDetailViewController::viewDidAppear(bool animated) {
    BasisViewController::viewDidAppear(animated);
    // Set by the opener to bring the keyboard up on arrival, done here once the field is on
    // screen.
    if (isBecomeFister_) {
        commentTF_->becomeFirstResponder();
    }
}

void ExchangeHomeDetailViewController::viewWillDisappear(bool animated) {
    BasisViewController::viewWillDisappear(animated);
    // A picture touched but not yet tapped must not open after the screen has gone.
    touchedPicture_.reset();
    svc::KeyboardManager::shared().setEnable(false);
    // Ending editing also ends the field's edit, which runs textFieldDidEndEditing and drops any
    // pending reply target.
    view()->endEditing(true);
}

void ExchangeHomeDetailViewController::keyboardWasShown(double keyboardHeight) {
    // Stored so every later layout pass keeps the bar above the keyboard; the zero-duration
    // animate lays out at once.
    commentViewHeight_ = keyboardHeight;
    ui::View::animate(0, [this] { viewDidLayoutSubviews(); });
}

void ExchangeHomeDetailViewController::keyboardWillBeHidden() {
    // Back to 0: the bar returns to the bottom and the table regains the full height.
    commentViewHeight_ = 0;
    ui::View::animate(0, [this] { viewDidLayoutSubviews(); });
}

// MARK: - Pages

void ExchangeHomeDetailViewController::addTableRefresh() {
    answerlistData_.addRefresh();
}

void ExchangeHomeDetailViewController::requestData(unsigned page) {
    // listingFor records which request this is before it is sent, so the reply can be checked
    // against any pull-down made meanwhile.
    forum::post<protocol::article::kDetail>(
        this, {.artId = bbsID_, .page = PagedListPager::pageFields(page)},
        [listing = answerlistData_.listingFor(page)](ExchangeHomeDetailViewController& self,
                                                     const protocol::article::Detail& reply) {
            if (!self.answerlistData_.isCurrent(listing)) {
                return;  // a newer first page has been asked for: this reply is older
            }
            const auto& both = reply.artComReply;
            // A reply carrying the post replaces titleArray_ with a single element, so section 0
            // never has more than one row; a page without it keeps the post already shown.
            if (both.article) {
                self.titleArray_ = {std::make_shared<HomeDetailTitleModel>(*both.article)};
            }
            std::vector<std::shared_ptr<CommentReplyGroup>> groups;
            for (const auto& items : both.commentReply) {
                // Empty groups are skipped, so every group shown has its heading comment, which
                // the list's key function reads through comment().
                if (!items.empty()) {
                    auto group = std::make_shared<CommentReplyGroup>(items);
                    // Each group keeps the post id and the page it came from, e.g. groups of page
                    // 2 carry page 2.
                    group->artId = self.bbsID_;
                    group->page = listing.page;
                    groups.push_back(std::move(group));
                }
            }
            // Hands the page to the pager, which replaces everything on page 0 and adds otherwise.
            self.answerlistData_.showPage(listing, std::move(groups));
        });
    answerlistData_.requested();
}

// MARK: - Table

int ExchangeHomeDetailViewController::numberOfSectionsInTableView(ui::TableView&) {
    // Section 0 is the post, section 1 the comment groups.
    return 2;
}

int ExchangeHomeDetailViewController::numberOfRowsInSection(ui::TableView&, int section) {
    // Section 0 has no row until a reply brings the post, then exactly one.
    return section == 0 ? static_cast<int>(titleArray_.size())
                        : static_cast<int>(answerlistData_.size());
}

std::shared_ptr<ui::TableViewCell> ExchangeHomeDetailViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, ui::IndexPath indexPath) {
    auto self = std::static_pointer_cast<ExchangeHomeDetailViewController>(shared_from_this());
    if (indexPath.section == 0) {
        auto cell = std::dynamic_pointer_cast<BBSDetailTableCell>(
            tableView.dequeueReusableCellWithIdentifier(BBSDetailTableCell::kReuseIdentifier));
        if (!cell) {
            cell = BBSDetailTableCell::cell();
        }
        // Stored before parseData, which writes into detailCell_; showFollow also sets its follow
        // button directly.
        detailCell_ = cell;
        const auto& post = *titleArray_.front();
        parseData(post);
        // Wired on every fill, as the dequeued cell may be a reused one.
        forum::wireButton(*cell->bbsStarBtn(), self, 0,
                          core::weakCallback(this, &ExchangeHomeDetailViewController::starEvents));
        forum::wireButton(
            *cell->concernBtn(), self, 0,
            core::weakCallback(this, &ExchangeHomeDetailViewController::concernEvents));
        // The tap recogniser is added once per cell, tracked by a flag on the cell, so reuse does
        // not stack recognisers.
        if (!cell->hasPictureTap()) {
            cell->setUserInteractionEnabled(true);
            cell->addGestureRecognizer(ui::make<CcTapGesture>(
                core::weakCallback(this, &ExchangeHomeDetailViewController::openTextViewBigImage)));
            cell->setHasPictureTap(true);
        }
        // The picture notification is observed once per screen, from the first post row filled,
        // with its token kept in openBigImage_.
        if (!observingPictures_) {
            openBigImage_ = core::NotificationCenter::defaultCenter().addObserver(
                notifications::kOpenBigImage,
                core::weakCallback(this, &ExchangeHomeDetailViewController::openBigImage));
            observingPictures_ = true;
        }
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<BBSCommentTableCell>(
        tableView.dequeueReusableCellWithIdentifier(BBSCommentTableCell::kReuseIdentifier));
    if (!cell) {
        cell = BBSCommentTableCell::cell();
    }
    commentCell_ = cell;
    // The comment cell reaches back through CommentDelegate, which is how clickCommentFormid
    // starts a reply.
    cell->parseData(answerlistData_.at(indexPath.row));
    cell->setDelegate(self);
    cell->setRootViewController(self);
    return cell;
}

std::optional<double> ExchangeHomeDetailViewController::heightForRowAtIndexPath(
    ui::TableView&, ui::IndexPath indexPath) {
    if (indexPath.section == 0) {
        // Asked only when section 0 has a row, which needs titleArray_ to hold the post.
        return calcCellHeight(*titleArray_.front());
    }
    return BBSCommentTableCell::calcCellHeight(*answerlistData_.at(indexPath.row));
}

std::optional<double> ExchangeHomeDetailViewController::heightForHeaderInSection(ui::TableView&,
                                                                                 int section) {
    // The 45-point header exists only while there are comments.
    return section == 1 && !answerlistData_.empty() ? 45.0 : 0.0;
}

std::shared_ptr<ui::View> ExchangeHomeDetailViewController::viewForHeaderInSection(ui::TableView&,
                                                                                   int section) {
    if (section != 1 || answerlistData_.empty()) {
        return nullptr;
    }
    const double width = ui::Screen::size().width;
    auto header = ui::make<ui::View>(ui::Rect{0, 0, width, 45});
    header->setBackgroundColor(ui::Color::white());
    auto count = ui::make<ui::Button>(ui::Rect{15, 14, 200, 21});
    count->setImage(ui::Image::named("titleView"));
    // The number shown is the count of groups loaded so far, not a server total.
    count->setTitle(" 评论 " + std::to_string(answerlistData_.size()));
    count->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    count->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    count->titleLabel()->setFont(ui::Font::system(15));
    count->setTitleColor(Pubilc::colorWithHexString("77909D"));
    header->addSubview(count);
    // A half-point rule on the header's last half point: 44.5 + 0.5 = 45.
    auto line = ui::make<ui::View>(ui::Rect{0, 44.5, width, 0.5});
    line->setBackgroundColor(Pubilc::colorWithHexString("D6D6D6"));
    header->addSubview(line);
    return header;
}

// MARK: - The post row

double ExchangeHomeDetailViewController::loadUseroutPuttextLength(const std::string& text,
                                                                  const ui::Font& font) {
    // Height of the text wrapped to the screen width less both margins, 375 - 30 = 345 points on a
    // 375-wide screen.
    return ui::TextLayout::measure(text, font, ui::Screen::size().width - 2 * kDetailMargin).height;
}

ui::AttributedString ExchangeHomeDetailViewController::replaceSymbolStringWithSymbol(
    const std::vector<std::string>& names, const std::string& text) {
    const auto& post = *titleArray_.front();
    // Renders the text with each named picture in place and adds the pictures' height to
    // imgHeight_, which is why calcCellHeight saves and restores imgHeight_ around it.
    auto rendered = pictures_.render(text, names, postPictures(post.artPicURL, post.artPicOccupy));
    imgHeight_ += rendered.imgHeight;
    return std::move(rendered.text);
}

ui::AttributedString ExchangeHomeDetailViewController::bodyText(const HomeDetailTitleModel& post) {
    const auto pictures = postPictures(post.artPicURL, post.artPicOccupy);
    // The rendered form needs every picture, so plain text is used while any is missing or when
    // there are none.
    if (pictures.empty() || !pictures_.allLoaded(pictures)) {
        return ui::AttributedString(plainPostBody(post.artOriginText), plainBodyAttributes());
    }
    std::vector<std::string> names;
    for (const auto& picture : pictures) {
        // A picture without a name has no place in the text and is left out.
        if (!picture.name.empty()) {
            names.push_back(picture.name);
        }
    }
    return replaceSymbolStringWithSymbol(names, post.artOriginText);
}

double ExchangeHomeDetailViewController::calcCellHeight(const HomeDetailTitleModel& post) {
    // Measured as the fill will show it.
    pictures_.takeCached(postPictures(post.artPicURL, post.artPicOccupy));
    const double t = loadUseroutPuttextLength(post.artTitle, detailTitleFont());
    const double saved = imgHeight_;
    const double b =
        ui::TextLayout(bodyText(post), BBSDetailTableCell::bodyLayoutWidth(), ui::Font::system(16))
            .usedSize()
            .height;
    imgHeight_ = saved;  // measuring renders nothing for the row
    // Title height plus the cell's fixed gaps plus body height; e.g. a 24-point title and a
    // 120-point body give 144 plus the five constants.
    return t + BBSDetailTableCell::kTitleTop + BBSDetailTableCell::kTitleToBody + b +
           BBSDetailTableCell::kBodyToButtons + BBSDetailTableCell::kButtonsHeight +
           BBSDetailTableCell::kBottom;
}

void ExchangeHomeDetailViewController::parseData(const HomeDetailTitleModel& post) {
    auto& cell = *detailCell_;
    svc::ImageCache::shared().setImage(cell.userAvatarImg(), Pubilc::URLEncodedString(post.uIcon));
    cell.userNameLabel()->setText(post.uName);
    cell.releaseTime()->setText(Pubilc::changedataFormat(post.artCreateTime));
    cell.tagsLabel()->setText(post.tagsText());
    cell.watchNumberLabel()->setTitle("  " + post.artViewCount);
    cell.bbsTitleLabel()->setText(post.artTitle);

    // Reset before the body is rendered, so only this fill's pictures add to imgHeight_.
    imgHeight_ = 0;
    const auto pictures = postPictures(post.artPicURL, post.artPicOccupy);
    pictures_.takeCached(pictures);
    const auto& body = cell.bbsDescTextView();
    if (!pictures.empty() && pictures_.allLoaded(pictures)) {
        body->setAttributedText(bodyText(post));
    } else {
        // The attributed text is cleared before the plain text is set, so no rendered body from an
        // earlier fill stays in the view.
        body->setAttributedText(std::nullopt);
        body->setText(plainPostBody(post.artOriginText));
        // Missing pictures are fetched; each arrival calls pictureArrived, which reloads the row
        // once all are in.
        pictures_.load(pictures,
                       core::weakCallback(this, &ExchangeHomeDetailViewController::pictureArrived));
    }
    // Measured from what the view actually displays in its own font, so the cell's rows fit
    // whichever form was chosen.
    const double bodyHeight =
        ui::TextLayout(body->displayedText(), BBSDetailTableCell::bodyLayoutWidth(), body->font())
            .usedSize()
            .height;
    cell.layoutRows(loadUseroutPuttextLength(post.artTitle, detailTitleFont()), bodyHeight);

    // Button states come from the model, which showStar and showFollow keep current.
    cell.concernBtn()->setSelected(post.artIsFocused);
    cell.bbsStarBtn()->setSelected(post.alreadyStarred);
    cell.bbsStarBtn()->setTitle("  " + post.artStarCount);
    cell.bbsCommentBtn()->setTitle("  " + post.artCommentCount);
}

void ExchangeHomeDetailViewController::pictureArrived() {
    // A picture may arrive before any post is held.
    if (titleArray_.empty()) {
        return;
    }
    const auto& post = *titleArray_.front();
    if (pictures_.allLoaded(postPictures(post.artPicURL, post.artPicOccupy))) {
        // Measured again with the pictures in, outside the table's own layout.
        core::RunLoop::main().post(
            core::weakCallback(this, &ExchangeHomeDetailViewController::reloadPostRow));
    }
}

void ExchangeHomeDetailViewController::reloadPostRow() {
    if (!titleArray_.empty()) {
        // Reloading row 0 of section 0 makes the table ask its height and cell again, now with the
        // pictures in.
        table_->reloadRowsAtIndexPaths({ui::IndexPath::forRow(0, 0)},
                                       ui::TableViewRowAnimation::None);
    }
}

void ExchangeHomeDetailViewController::openBigImage(const core::Notification& notification) {
    // The picture arrives as a shared_ptr<ui::Image> in the std::any; any other payload, or a null
    // image, is ignored.
    const auto* picture = std::any_cast<std::shared_ptr<ui::Image>>(&notification.object);
    if (!picture || !*picture) {
        return;
    }
    // Every detail alive hears the notification; only the one a person sees answers it.
    auto navigation = navigationController();
    if (appearanceState() != ui::AppearanceState::Appeared || presentedViewController() ||
        (navigation && navigation->topViewController().get() != this)) {
        return;
    }
    // Only remembered here: openTextViewBigImage opens it when the touch ends as a tap, while a
    // drag or leaving the screen clears it.
    touchedPicture_ = *picture;
}

void ExchangeHomeDetailViewController::openTextViewBigImage() {
    // exchange takes and clears the picture together, so one touch opens at most one viewer.
    auto picture = std::exchange(touchedPicture_, nullptr);
    if (!picture || presentedViewController()) {
        return;
    }
    auto pager = ui::make<LookBigImageViewController>();
    pager->setImgURLArray({picture});
    pager->setIndex(0);
    pager->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    presentViewController(pager, true);
}

void ExchangeHomeDetailViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
    touchedPicture_.reset();
}

// MARK: - Star, follow, report, share

void ExchangeHomeDetailViewController::starEvents() {
    // The tap does nothing until the post has loaded.
    if (titleArray_.empty()) {
        return;
    }
    using Self = ExchangeHomeDetailViewController;
    // Passed in order: the toggle's state, the wanted value (the reverse of the shown star), a
    // read of the post whose lambda shows and returns the server's star, the request that stars,
    // and a handler that shows the result.
    server_toggle::tap<Self>(
        star_, this, !titleArray_.front()->alreadyStarred,
        forum::readPost<Self>(this, bbsID_,
                              [](Self& self, const protocol::PostDetail& read) {
                                  self.showStar(read.alreadyStarred, &read.artStarCount);
                                  return read.alreadyStarred;
                              }),
        server_toggle::postStar(bbsID_),
        [](Self& self, bool starred) { self.showStar(starred, nullptr); });
}

void ExchangeHomeDetailViewController::showStar(bool starred, const std::string* count) {
    if (titleArray_.empty()) {
        return;
    }
    auto& post = *titleArray_.front();
    // The count moves only when the star really changes, so a repeated result does not count
    // twice: 12 becomes 13 on starring and 11 on un-starring.
    if (post.alreadyStarred != starred) {
        post.alreadyStarred = starred;
        post.artStarCount = forum::countPlus(post.artStarCount, starred ? 1 : -1);
    }
    // A count read from the server wins over the local step.
    if (count) {
        post.artStarCount = *count;
    }
    reloadPostRow();
    // deletate_ is weak, so the opener is told only while it still exists.
    if (auto delegate = deletate_.lock()) {
        delegate->operationStarSuccess(post.alreadyStarred, post.artStarCount, bbsID_);
    }
}

void ExchangeHomeDetailViewController::concernEvents() {
    // Nothing happens before the post loads, nor on a post by the signed-in user.
    if (titleArray_.empty() || titleArray_.front()->uId == UserInfo::shareInstance().uID()) {
        return;
    }
    using Self = ExchangeHomeDetailViewController;
    server_toggle::tap<Self>(
        follow_, this, !titleArray_.front()->artIsFocused,
        forum::readPost<Self>(this, bbsID_,
                              [](Self& self, const protocol::PostDetail& read) {
                                  self.showFollow(read.artIsFocused, false);
                                  return read.artIsFocused;
                              }),
        server_toggle::postFollow(bbsID_),
        [](Self& self, bool focused) { self.showFollow(focused, true); });
}

void ExchangeHomeDetailViewController::showFollow(bool focused, bool tapped) {
    if (titleArray_.empty()) {
        return;
    }
    auto& post = *titleArray_.front();
    // Compared before assigning, so a read that only confirms the shown state posts no refresh.
    const bool changed = post.artIsFocused != focused;
    post.artIsFocused = focused;
    if (detailCell_) {
        detailCell_->concernBtn()->setSelected(focused);
    }
    if (auto delegate = deletate_.lock()) {
        delegate->operationConcernSuccess(focused, bbsID_);
    }
    // The user centre refreshes after any tap result, but after a read only when the state moved.
    if (tapped || changed) {
        // The centre's count of followed posts.
        core::NotificationCenter::defaultCenter().post(notifications::kRequestUserCenterData);
    }
}

void ExchangeHomeDetailViewController::showMenu() {
    auto sheet = ui::make<ui::AlertController>(std::nullopt, std::nullopt,
                                               ui::AlertControllerStyle::ActionSheet);
    sheet->addAction(
        ui::AlertAction::make(kReport, ui::AlertActionStyle::Destructive,
                              core::weakCallback(this, &ExchangeHomeDetailViewController::report)));
    sheet->addAction(ui::AlertAction::make(
        kShare, ui::AlertActionStyle::Cancel,
        core::weakCallback(this, [](ExchangeHomeDetailViewController& self) {
            // PopupHelper shows the panel built in buildSharePanel.
            PopupHelper::sharedInstance().showContentView(self.shareView_, self.shareCancel_);
        })));
    presentViewController(sheet, true);
}

void ExchangeHomeDetailViewController::report() {
    forum::post<protocol::article::kReport>(
        this, {.artId = bbsID_},
        [](ExchangeHomeDetailViewController& self, const protocol::NoData&) {
            // Shown once the server accepts the report.
            createAlertforMessage(self, std::string(kReported));
        });
}

void ExchangeHomeDetailViewController::shareToQQZone() {
    ShareInfo info;
    // Title and description come from kShareTitle whatever the post shown; the link is the
    // server's address.
    info.setShareTitle(kShareTitle);
    std::string text;
    for (int i = 0; i < 6; ++i) {
        text += kShareTitle;
    }
    info.setShareDesc(text);
    info.setShareContentURL(RequestServerAddress());
    shareToPlatform(*this, SharePlatform::Qzone, info);
}

void ExchangeHomeDetailViewController::dimissShareView() {
    PopupHelper::sharedInstance().dismissContentView();
}

// MARK: - Comments

void ExchangeHomeDetailViewController::textFieldDidEndEditing(ui::TextField& textField) {
    // Ending an edit always returns to plain comments; the reply fields keep their values but are
    // not used while commentType_ is Comment.
    textField.setPlaceholder(kPlaceholder);
    commentType_ = CommentType::Comment;
}

void ExchangeHomeDetailViewController::clickCommentFormid(const std::string& formId,
                                                          const std::string& commentuid,
                                                          const std::string& commentID,
                                                          const std::string& commentFormName) {
    // Called from a comment cell: the field gets focus and its placeholder names whom it answers.
    commentTF_->becomeFirstResponder();
    commentTF_->setPlaceholder("回复:" + commentFormName);
    commentFormid_ = formId;
    commentuid_ = commentuid;
    commentid_ = commentID;
    commentFormName_ = commentFormName;
    // Set last, so a reset from textFieldDidEndEditing during focusing cannot undo it.
    commentType_ = CommentType::Reply;
}

void ExchangeHomeDetailViewController::clickCommentEvents() {
    // A second tap while a send is out is dropped.
    if (sending_) {
        return;
    }
    // Type and text are read before textFieldDidEndEditing resets the type to Comment.
    const CommentType type = commentType_;
    const std::string text = commentTF_->text();
    if (Pubilc::isNullOrEmpty(text)) {
        createAlertforMessage(*this, std::string(kEmptyComment));
        return;
    }
    // checkTextLimit gets the screen so it can warn there; false stops the send.
    if (!checkTextLimit(*this, text, kCommentName, protocol::limits::kPostComment)) {
        return;
    }
    view()->endEditing(true);
    // The bar rests while the send is out, also when the field was not being edited (a retry).
    textFieldDidEndEditing(*commentTF_);
    sendComment(type, text);
}

void ExchangeHomeDetailViewController::sendComment(CommentType type, const std::string& text) {
    // One at a time: the button waits for the reply, and the text stays until it is accepted.
    sending_ = true;
    commentBtn_->setEnabled(false);
    // The field is cleared only if it still holds the text sent, so anything typed meanwhile is
    // kept.
    const auto sent = [text](ExchangeHomeDetailViewController& self, const auto&) {
        if (self.commentTF_->text() == text) {
            self.commentTF_->setText("");
        }
        // The comments from their first page again.
        self.answerlistData_.reload();
    };
    // Re-enables sending; passed as the after handler of both requests.
    const auto after = [](ExchangeHomeDetailViewController& self) {
        self.sending_ = false;
        self.commentBtn_->setEnabled(true);
    };
    if (type == CommentType::Reply) {
        // A reply that did not go stays the reply it was: the bar answers the same person again,
        // unless the person has moved on (another target, other text) meanwhile.
        const auto failed = [text, formId = commentFormid_, uid = commentuid_, id = commentid_,
                             name = commentFormName_](ExchangeHomeDetailViewController& self) {
            if (self.commentType_ != CommentType::Comment || self.commentTF_->text() != text) {
                return;
            }
            self.commentFormid_ = formId;
            self.commentuid_ = uid;
            self.commentid_ = id;
            self.commentFormName_ = name;
            self.commentTF_->setPlaceholder("回复:" + name);
            self.commentType_ = CommentType::Reply;
        };
        // A reply is addressed by the comment's id and the target's ids; a comment goes to the
        // post by bbsID_.
        forum::post<protocol::article::kReply>(this,
                                               {.artComId = commentid_,
                                                .artComRId = commentFormid_,
                                                .artComRUId = commentuid_,
                                                .artComRContent = text},
                                               sent, false, after, failed);
    } else {
        forum::post<protocol::article::kComment>(this, {.artId = bbsID_, .artComContent = text},
                                                 sent, false, after);
    }
}
