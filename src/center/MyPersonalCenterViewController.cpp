/*
 * Shows the signed-in user's own centre as a table: a header with avatar, name, tags and counts,
 * then a fixed two-section menu whose rows open other screens by class name. The header is rebuilt
 * whenever the tags change, and it is then refilled from UserInfo for the user and from response_
 * for the counts. Two notifications drive it: "ChangeUserData" redraws the header, and
 * "requestUserCenterData" refetches only the counts. The centre record fetched on load is written
 * back into UserInfo, so UserInfo and response_ stay in step.
 */
#include "center/MyPersonalCenterViewController.h"

#include "account/UserSettingViewController.h"
#include "base/Pubilc.h"
#include "center/CenterLists.h"
#include "center/PostLists.h"
#include "center/RelationLists.h"
#include "center/UserCenterParts.h"
#include "center/UserCollectViewController.h"
#include "center/UserRecordViewController.h"
#include "center/UserTableCell.h"
#include "forum/ForumRequest.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Weak.h"
#include "platform/ui/ClassRegistry.h"
#include "platform/ui/NavigationController.h"
#include "store/Notifications.h"
#include "store/UserInfo.h"
#include "video/UserCacheViewController.h"

namespace {

// Builds one menu row; the "class" entry is what makeMenuScreen and didSelectRowAtIndexPath match
// on.
core::Json menuRow(const char* desc, const char* img, const char* screen) {
    return {{"desc", desc}, {"img", img}, {"class", screen}, {"debg", ""}};
}

}  // namespace

const std::vector<std::vector<core::Json>>& MyPersonalCenterViewController::userTableDataSoure() {
    // Built once, on the first call, as a function-local static; section 0 holds four rows and
    // section 1 holds two.
    static const std::vector<std::vector<core::Json>> menu = {
        {menuRow("我的缓存", "item1_1IMG", UserCacheViewController::kClassName),
         menuRow("我的帖子", "item1_2IMG", UserSubjectViewController::kClassName),
         menuRow("我的评论", "item1_3IMG", UserAnswerViewController::kClassName),
         menuRow("我的收藏", "item1_4IMG", UserCollectViewController::kClassName)},
        {menuRow("最近记录", "item3_1IMG", UserRecordViewController::kClassName),
         menuRow("设置", "item3_2IMG", UserSettingViewController::kClassName)},
    };
    return menu;
}

std::shared_ptr<ui::ViewController> MyPersonalCenterViewController::makeMenuScreen(
    const std::string& className) {
    // A screen is created only for a class some row names, so an empty or unknown name yields null
    // rather than an arbitrary registered screen.
    for (const auto& section : userTableDataSoure()) {
        for (const auto& row : section) {
            if (center::entryText(row, "class") == className) {
                return ui::ClassRegistry::shared().create(className);
            }
        }
    }
    return nullptr;
}

void MyPersonalCenterViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText(kAnalyticsName);

    table_ = ui::make<ui::TableView>(view()->bounds());
    table_->setBackgroundColor(backgroundColor());
    const auto self = std::static_pointer_cast<MyPersonalCenterViewController>(shared_from_this());
    // Aliasing constructors: these pointers share ownership with the screen itself but point at
    // its data-source and delegate bases.
    table_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(self, this));
    table_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(self, this));
    table_->registerClass<UserTableCell>(UserTableCell::kReuseIdentifier);
    view()->addSubview(table_);

    auto& center = core::NotificationCenter::defaultCenter();
    center.addObserver(
        std::weak_ptr<const void>(weak_from_this()), notifications::kChangeUserData,
        core::weakCallback(this, &MyPersonalCenterViewController::loadTableHeaderSource));
    // Installs an empty-tag header before any reply, so header_ is non-null from here on;
    // reloadUserAction dereferences it without a check.
    addViewForTableHeaderView({});
    center.addObserver(std::weak_ptr<const void>(weak_from_this()),
                       notifications::kRequestUserCenterData,
                       core::weakCallback(this, &MyPersonalCenterViewController::reloadUserAction));
    requestData();
}

void MyPersonalCenterViewController::viewWillAppear(bool animated) {
    BasisViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, true);
    }
}

void MyPersonalCenterViewController::viewWillDisappear(bool animated) {
    BasisViewController::viewWillDisappear(animated);
    if (auto navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, true);
    }
}

// The trailing true is passed to forum::post along with the reply handler.
void MyPersonalCenterViewController::requestData() {
    forum::post<protocol::user::kCentreRecord>(
        this, {},
        [](MyPersonalCenterViewController& screen, const protocol::user::Centre& reply) {
            screen.userTagsArray_ = tagNamesOf(reply.userIssues);
            // Rebuilding the header refills it with the old response_, so the counts are still
            // stale at this point.
            screen.addViewForTableHeaderView(screen.userTagsArray_);
            screen.response_ = reply.userCenterInfo;
            // Stored as the signed-in user's record: "ChangeUserData" redraws the header.
            UserInfo::shareInstance().storeCentreRecord(screen.response_.record,
                                                        screen.userTagsArray_);
            // Needed after response_ is replaced: without it the new header would keep the counts
            // from before the reply.
            screen.loadTableHeaderSource();
        },
        true);
}

// Touches only the counts on the current header; the avatar, name, tags and UserInfo stay as they
// are.
void MyPersonalCenterViewController::reloadUserAction() {
    forum::post<protocol::user::kCentreRecord>(
        this, {}, [](MyPersonalCenterViewController& screen, const protocol::user::Centre& reply) {
            screen.response_ = reply.userCenterInfo;
            center::showCounts(*screen.header_, center::countsOf(screen.response_));
        });
}

void MyPersonalCenterViewController::addViewForTableHeaderView(
    const std::vector<std::string>& tags) {
    // Each call replaces header_, so the four button targets below must be wired again on the new
    // buttons.
    header_ = center::installHeader(*table_, tags);
    // The pop button is hidden, since this is the root of its tab.
    header_->setHiddenPop(true);
    const auto target = std::weak_ptr<const void>(weak_from_this());
    header_->arrowBtn()->addTarget(
        target, ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &MyPersonalCenterViewController::uplaodUserTag));
    header_->concernBtn()->addTarget(
        target, ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &MyPersonalCenterViewController::lookConcern));
    header_->starBtn()->addTarget(
        target, ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &MyPersonalCenterViewController::lookStar));
    header_->zhuisBtn()->addTarget(
        target, ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &MyPersonalCenterViewController::lookZhuiS));
    loadTableHeaderSource();
}

void MyPersonalCenterViewController::loadTableHeaderSource() {
    // Guards against calls before viewDidLoad has installed a header, for example a notification.
    if (!header_) {
        return;
    }
    const auto& user = UserInfo::shareInstance();
    const std::weak_ptr<MyPersonalCenterViewController> weak =
        std::static_pointer_cast<MyPersonalCenterViewController>(shared_from_this());
    center::showUser(header_, user.uAvatar(),
                     Pubilc::isNullOrEmpty(user.uName()) ? "" : user.uName(), user.uSex(),
                     [weak]() -> std::shared_ptr<UserTableHeaderView> {
                         const auto screen = weak.lock();
                         return screen ? screen->header_ : nullptr;
                     });
    // response_ holds counts of "0" until the first reply arrives.
    center::showCounts(*header_, center::countsOf(response_));
}

void MyPersonalCenterViewController::lookConcern() {
    // Unlike the followers list, the subscriptions and followed-posts lists are pushed without a
    // user id.
    center::push(*this, ui::make<UserConcernViewController>());
}

void MyPersonalCenterViewController::lookStar() {
    center::push(*this, ui::make<UserStarViewController>());
}

void MyPersonalCenterViewController::lookZhuiS() {
    auto followers = ui::make<UserZhuisViewController>();
    followers->setUserid(UserInfo::shareInstance().uID());
    center::push(*this, followers);
}

void MyPersonalCenterViewController::uplaodUserTag() {
    auto picker = ui::make<RegisterAddTagViewController>();
    // The delegate is an aliasing pointer to this screen's uploadUserTagsDelegate base, tied to
    // the screen's lifetime.
    picker->setDelegate(std::shared_ptr<uploadUserTagsDelegate>(shared_from_this(), this));
    picker->setOperationType(TagOperation::Edit);
    picker->setUserID(UserInfo::shareInstance().uID());
    // The picker starts from the tags the centre currently holds.
    picker->setNowUserTagsArray(userTagsArray_);
    center::push(*this, picker);
}

void MyPersonalCenterViewController::uploadSuccessTags(const std::vector<std::string>& tags) {
    // These tags are kept only on the screen and in the rebuilt header; UserInfo is not updated
    // here.
    userTagsArray_ = tags;
    addViewForTableHeaderView(userTagsArray_);
}

int MyPersonalCenterViewController::numberOfSectionsInTableView(ui::TableView&) {
    return static_cast<int>(userTableDataSoure().size());
}

int MyPersonalCenterViewController::numberOfRowsInSection(ui::TableView&, int section) {
    const auto& sections = userTableDataSoure();
    // A section outside the menu gives 0 rows. For example, section 1 gives 2 rows and section 2
    // gives 0.
    return section >= 0 && static_cast<size_t>(section) < sections.size()
               ? static_cast<int>(sections[static_cast<size_t>(section)].size())
               : 0;
}

std::shared_ptr<ui::TableViewCell> MyPersonalCenterViewController::cellForRowAtIndexPath(
    ui::TableView& table, ui::IndexPath indexPath) {
    auto cell = std::static_pointer_cast<UserTableCell>(
        table.dequeueReusableCellWithIdentifier(UserTableCell::kReuseIdentifier));
    // The row comes from the menu by section and row; for example, (1, 1) is the settings row.
    cell->loadCellData(userTableDataSoure()[static_cast<size_t>(indexPath.section)]
                                           [static_cast<size_t>(indexPath.row)]);
    return cell;
}

void MyPersonalCenterViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                             ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    const auto& row = userTableDataSoure()[static_cast<size_t>(indexPath.section)]
                                          [static_cast<size_t>(indexPath.row)];
    // No user id goes along: these screens show the signed-in user's own data.
    if (auto screen = makeMenuScreen(center::entryText(row, "class"))) {
        center::push(*this, screen);
    }
}

std::optional<double> MyPersonalCenterViewController::heightForFooterInSection(ui::TableView&,
                                                                               int section) {
    // An 11-point gap follows each section but the last. With two sections, section 0 gives 0+1<2,
    // so 11; section 1 gives 2<2 false, so 0.
    return section + 1 < static_cast<int>(userTableDataSoure().size()) ? 11 : 0;
}
