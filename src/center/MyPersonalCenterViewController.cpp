#include "center/MyPersonalCenterViewController.h"

#include "base/Pubilc.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Weak.h"
#include "platform/services/ImageCache.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "store/UserInfo.h"

void MyPersonalCenterViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText("我的个人中心");
    addViewForTableHeaderView();

    core::NotificationCenter::defaultCenter().addObserver(
        std::weak_ptr<const void>(weak_from_this()), UserInfo::kChangeUserData,
        core::weakCallback(this, &MyPersonalCenterViewController::loadTableHeaderSource));
}

void MyPersonalCenterViewController::addViewForTableHeaderView() {
    if (header_) {
        header_->removeFromSuperview();
    }
    const double width = ui::Screen::size().width;
    header_ = ui::make<ui::View>(ui::Rect{0, 0, width, 160});
    avatar_ = ui::make<ui::ImageView>(ui::Rect{(width - 70) / 2, 16, 70, 70});
    Pubilc::cutRoundView(avatar_, 35);
    name_ = ui::make<ui::Label>(ui::Rect{0, 94, width, 22});
    name_->setTextAlignment(ui::TextAlignment::Center);
    sex_ = ui::make<ui::ImageView>(ui::Rect{(width + 70) / 2 - 16, 70, 16, 16});
    tags_ = ui::make<ui::Label>(ui::Rect{0, 122, width, 22});
    tags_->setTextAlignment(ui::TextAlignment::Center);
    tags_->setFont(ui::Font::system(13));
    for (const auto& part :
         std::initializer_list<std::shared_ptr<ui::View>>{avatar_, name_, sex_, tags_}) {
        header_->addSubview(part);
    }
    view()->addSubview(header_);
    loadTableHeaderSource();
}

void MyPersonalCenterViewController::loadTableHeaderSource() {
    if (!header_) {
        return;
    }
    const auto& user = UserInfo::shareInstance();
    svc::ImageCache::shared().setImage(avatar_, Pubilc::URLEncodedString(user.uAvatar()));
    name_->setText(Pubilc::isNullOrEmpty(user.uName()) ? std::string() : user.uName());
    const auto sex = Pubilc::getUserSexImage(user.uSex());
    sex_->setImage(sex);
    sex_->setHidden(!sex);
    std::string tags;
    for (const auto& tag : userTagsArray_) {
        tags += (tags.empty() ? "" : " ") + tag;
    }
    tags_->setText(tags);
}

void MyPersonalCenterViewController::uplaodUserTag() {
    auto picker = ui::make<RegisterAddTagViewController>();
    picker->setDelegate(std::shared_ptr<uploadUserTagsDelegate>(shared_from_this(), this));
    picker->setOperationType(TagOperationEdit);
    picker->setUserID(UserInfo::shareInstance().uID());
    picker->setNowUserTagsArray(userTagsArray_);
    hideTabbar(picker);
    if (auto navigation = navigationController()) {
        navigation->pushViewController(picker, true);
    }
}

void MyPersonalCenterViewController::uploadSuccessTags(const std::vector<std::string>& tags) {
    userTagsArray_ = tags;
    addViewForTableHeaderView();
}
