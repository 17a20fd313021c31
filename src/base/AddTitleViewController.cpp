#include "base/AddTitleViewController.h"

#include "base/ScreenNavigation.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/Weak.h"
#include "platform/ui/GestureRecognizer.h"
#include "store/DBInfo.h"
#include "store/Notifications.h"

namespace {
// The status bar, the navigation bar and the tab bar together.
constexpr double kBarsHeight = 64 + 49;
}  // namespace

AddTitleViewController::~AddTitleViewController() {
    removeApns();
}

void AddTitleViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    const double width = ui::Screen::size().width;
    navTitleView_ = ui::make<BasisNavigationTitleView>(ui::Rect{0, 0, width, 44});
    navigationItem().setTitleView(navTitleView_);
    wireTitleView();

    auto frame = view()->frame();
    frame.size = {width, ui::Screen::size().height - kBarsHeight};
    view()->setFrame(frame);
}

void AddTitleViewController::wireTitleView() {
    const std::weak_ptr<const void> target = weak_from_this();
    const auto& title = *navTitleView_;
    for (const auto& button : {title.recommendBtn(), title.concernBtn()}) {
        std::weak_ptr<ui::Button> weakButton = button;
        button->addTarget(target, ui::ControlEvent::TouchUpInside,
                          core::weakCallback(this, [weakButton](AddTitleViewController& screen) {
                              if (auto tapped = weakButton.lock()) {
                                  screen.changeVC(tapped);
                              }
                          }));
    }
    title.writeBBSBtn()->addTarget(
        target, ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &AddTitleViewController::clickWriteBBSToPushEvents));
    title.searchBtn()->addTarget(
        target, ui::ControlEvent::TouchUpInside,
        core::weakCallback(this, &AddTitleViewController::clickSearchToPushEvents));
    const auto lookAtMessages =
        core::weakCallback(this, &AddTitleViewController::clickLookMessageToPushEvents);
    title.messageTipsBtn()->addTarget(target, ui::ControlEvent::TouchUpInside, lookAtMessages);
    auto badgeTap = ui::make<ui::TapGestureRecognizer>();
    badgeTap->addTarget(target, lookAtMessages);
    title.tipsNumberLabel()->addGestureRecognizer(badgeTap);
}

void AddTitleViewController::changeVC(const std::shared_ptr<ui::Button>& button) {
    button->setSelected(true);
    if (befornBtn_ && befornBtn_ != button) {
        befornBtn_->setSelected(false);
    }
    befornBtn_ = button;
    if (!navTitleView_) {
        return;
    }
    auto line = navTitleView_->lineView();
    const double x = button->frame().x() - 3;
    ui::View::animate(0.2, [line, x] {
        auto frame = line->frame();
        frame.origin.x = x;
        line->setFrame(frame);
    });
}

void AddTitleViewController::clickSearchToPushEvents() {
    auto search = ScreenNavigation::makeScreen(
        ScreenNavigation::kSearch,
        {{ScreenNavigation::kTypeParameter, static_cast<int>(vcType())}});
    if (!search) {
        return;
    }
    presentViewController(ScreenNavigation::makeNavigation(search), true);
}

void AddTitleViewController::clickLookMessageToPushEvents() {
    auto message = ScreenNavigation::makeScreen(ScreenNavigation::kMessageCentre);
    hideTabbar(message);
    if (navTitleView_) {
        navTitleView_->removeFromSuperview();
    }
    DBInfo::deletePushmsg();
    auto& defaults = core::UserDefaults::standard();
    defaults.setObject("0", BasisNavigationTitleView::kTipsKey);
    defaults.synchronize();
    if (auto navigation = navigationController(); navigation && message) {
        navigation->pushViewController(message, true);
    }
}

void AddTitleViewController::registerNewsApns() {
    core::NotificationCenter::defaultCenter().addObserver(
        std::weak_ptr<const void>(weak_from_this()), notifications::kReceivePushMsg,
        core::weakCallback(this, &AddTitleViewController::settingDebg));
}

void AddTitleViewController::removeApns() {
    core::NotificationCenter::defaultCenter().removeObserver(
        static_cast<const void*>(static_cast<const ui::ViewController*>(this)));
}

void AddTitleViewController::settingDebg() {
    if (navTitleView_) {
        navTitleView_->setTipsNumber(DBInfo::selectNewPushmsg());
    }
}
