/*
 * Shows another user's public centre, chosen by useriD_, as a table with a header, three menu rows
 * and a follow button in the footer. On load it installs an empty header and then asks for that
 * user's centre record; the reply rebuilds the header with the user's tags and fills it from
 * response_. The header's counters and the menu rows push lists of that user, each given useriD_.
 * Unlike the signed-in user's centre, nothing here reads from or writes to UserInfo, except the
 * sex conversion.
 */
#include "center/OtherUserCenterViewController.h"

#include "base/Pubilc.h"
#include "base/ScreenNavigation.h"
#include "base/UIViewController+Extension.h"
#include "center/CenterLists.h"
#include "center/PostLists.h"
#include "center/RelationLists.h"
#include "center/UserCenterParts.h"
#include "center/UserTableCell.h"
#include "forum/ForumRequest.h"
#include "platform/core/Weak.h"
#include "platform/ui/NavigationController.h"
#include "store/UserInfo.h"

const std::vector<core::Json>& OtherUserCenterViewController::userTableDataSoure() {
    // Filled into menu_ on the first call. The rows carry no "class" entry, so selection goes by
    // row index instead.
    if (menu_.empty()) {
        menu_ = {
            {{"desc", "他的帖子"}, {"img", "item1_2IMG"}, {"debg", ""}},
            {{"desc", "他的评论"}, {"img", "item1_3IMG"}, {"debg", ""}},
            {{"desc", "他的视频"}, {"img", "me_video"}, {"debg", ""}},
        };
    }
    return menu_;
}

void OtherUserCenterViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText(kAnalyticsName);

    table_ = ui::make<ui::TableView>(view()->bounds());
    table_->setBackgroundColor(backgroundColor());
    const auto self = std::static_pointer_cast<OtherUserCenterViewController>(shared_from_this());
    table_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(self, this));
    table_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(self, this));
    table_->registerClass<UserTableCell>(UserTableCell::kReuseIdentifier);
    view()->addSubview(table_);

    const double width = ui::Screen::size().width;
    fooderView_ = ui::make<ui::View>(ui::Rect{0, 0, width, 100});
    // The button is 200×40 and centred across the screen: on a 375-point screen, x = (375 − 200) /
    // 2 = 87.5. It sits 30 points down in a 100-point footer.
    zhuisBtn_ = ui::make<ui::Button>(ui::Rect{(width - 200) / 2, 30, 200, 40});
    zhuisBtn_->setTitle(kFollow);
    zhuisBtn_->setTitleColor(ui::Color::white());
    zhuisBtn_->setBackgroundColor(ui::Color::black());
    zhuisBtn_->titleLabel()->setFont(ui::Font::system(15));
    zhuisBtn_->addTarget(
        weak_from_this(), ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &OtherUserCenterViewController::userZhuisuserEvents));
    fooderView_->addSubview(zhuisBtn_);
    // A radius of 20 is half the button's 40-point height, which gives both ends full round caps.
    Pubilc::cutRoundView(zhuisBtn_, 20);
    table_->setTableFooterView(fooderView_);

    // The empty header exists before the reply, so the header's buttons and backControl work at
    // once.
    addViewForTableHeaderView({});
    requestData();
}

void OtherUserCenterViewController::viewWillAppear(bool animated) {
    BasisViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) {
        // Remembers the stack whose bar is hidden, so the same stack gets its bar back on
        // disappearing.
        barOwner_ = navigation;
        navigation->setNavigationBarHidden(true, true);
    }
}

void OtherUserCenterViewController::viewWillDisappear(bool animated) {
    BasisViewController::viewWillDisappear(animated);
    if (auto navigation = barOwner_.lock()) {
        navigation->setNavigationBarHidden(false, true);
    }
}

void OtherUserCenterViewController::requestData() {
    forum::post<protocol::user::kCentreRecord>(
        this, {.otherUId = useriD_},
        [](OtherUserCenterViewController& screen, const protocol::user::Centre& reply) {
            // The header is rebuilt before response_ changes, so it shows the old record until the
            // loadTableHeaderSource call below.
            screen.addViewForTableHeaderView(tagNamesOf(reply.userIssues));
            screen.response_ = reply.userCenterInfo;
            screen.loadTableHeaderSource();
        },
        true);
}

void OtherUserCenterViewController::addViewForTableHeaderView(
    const std::vector<std::string>& tags) {
    header_ = center::installHeader(*table_, tags);
    const auto target = std::weak_ptr<const void>(weak_from_this());
    header_->concernBtn()->addTarget(
        target, ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &OtherUserCenterViewController::lookConcern));
    header_->starBtn()->addTarget(
        target, ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &OtherUserCenterViewController::lookStar));
    header_->zhuisBtn()->addTarget(
        target, ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &OtherUserCenterViewController::lookZhuiS));
    // Here the pop button stays visible and pops the screen, and no tag-edit arrow is wired.
    header_->popBtn()->addTarget(
        target, ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &OtherUserCenterViewController::popViewController));
    loadTableHeaderSource();
}

void OtherUserCenterViewController::loadTableHeaderSource() {
    if (!header_) {
        return;
    }
    const std::weak_ptr<OtherUserCenterViewController> weak =
        std::static_pointer_cast<OtherUserCenterViewController>(shared_from_this());
    // Every shown field comes from response_, which stays default-constructed until a reply
    // arrives; the sex code goes through UserInfo::getUserSex.
    center::showUser(header_, response_.uIcon, response_.uName,
                     UserInfo::getUserSex(response_.uSex),
                     [weak]() -> std::shared_ptr<UserTableHeaderView> {
                         const auto screen = weak.lock();
                         return screen ? screen->header_ : nullptr;
                     });
    center::showCounts(*header_, center::countsOf(response_));
}

void OtherUserCenterViewController::lookConcern() {
    auto list = ui::make<UserConcernViewController>();
    list->setUserid(useriD_);
    center::push(*this, list);
}

void OtherUserCenterViewController::lookStar() {
    auto list = ui::make<UserStarViewController>();
    list->setUserid(useriD_);
    center::push(*this, list);
}

void OtherUserCenterViewController::lookZhuiS() {
    auto list = ui::make<UserZhuisViewController>();
    list->setUserid(useriD_);
    center::push(*this, list);
}

void OtherUserCenterViewController::userZhuisuserEvents() {
    forum::post<protocol::user::kFollowUser>(
        this, {.folUId = useriD_},
        [](OtherUserCenterViewController& screen, const protocol::NoData&) {
            createAlertforMessage(screen, std::string(kFollowed));
        });
}

void OtherUserCenterViewController::popViewController() {
    // Does nothing when the screen is not inside a navigation stack.
    if (auto navigation = navigationController()) {
        navigation->popViewController(true);
    }
}

int OtherUserCenterViewController::numberOfRowsInSection(ui::TableView&, int) {
    // Gives three rows for any section asked about.
    return static_cast<int>(userTableDataSoure().size());
}

std::shared_ptr<ui::TableViewCell> OtherUserCenterViewController::cellForRowAtIndexPath(
    ui::TableView& table, ui::IndexPath indexPath) {
    auto cell = std::static_pointer_cast<UserTableCell>(
        table.dequeueReusableCellWithIdentifier(UserTableCell::kReuseIdentifier));
    // The row index picks the menu entry directly.
    cell->loadCellData(userTableDataSoure()[static_cast<size_t>(indexPath.row)]);
    return cell;
}

void OtherUserCenterViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                            ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    std::shared_ptr<ui::ViewController> screen;
    switch (indexPath.row) {
        case 0: {
            auto posts = ui::make<UserSubjectViewController>();
            posts->setUid(useriD_);
            screen = posts;
            break;
        }
        case 1: {
            auto comments = ui::make<UserAnswerViewController>();
            comments->setUid(useriD_);
            screen = comments;
            break;
        }
        case 2: {
            // The uploaded-videos screen is made by name through ScreenNavigation, with the user
            // id passed as a parameter.
            screen = ScreenNavigation::makeScreen(ScreenNavigation::kUploadedVideos,
                                                  {{ScreenNavigation::kUserIdParameter, useriD_}});
            break;
        }
        default:
            // Any row past the third pushes nothing.
            return;
    }
    center::push(*this, screen);
}
