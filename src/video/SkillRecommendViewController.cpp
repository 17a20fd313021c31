/*
 * Runs the skill tab's root screen as the data source and delegate of its own grid.
 * videoSourceArray_ holds the category groups that requeesetData fetches. Each grid section is one
 * group, and its items are that group's videos. Every callback reaches a section through group(),
 * which checks bounds. Section headers carry a button that opens the category screen, and item
 * taps push a player. changeVC replaces the child page shown over this screen when the title
 * switch is tapped.
 */
#include "video/SkillRecommendViewController.h"

#include "base/ScreenRequest.h"
#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/core/Weak.h"
#include "platform/ui/NavigationController.h"
#include "store/UserInfo.h"
#include "video/CellHeaderView.h"
#include "video/MoreVideoViewController.h"
#include "video/PlayerVideoViewController.h"
#include "video/SkillConcernViewController.h"
#include "video/VideoDescCell.h"
#include "video/VideoModels.h"

ui::CollectionViewFlowLayout SkillRecommendViewController::gridLayout() {
    ui::CollectionViewFlowLayout layout;
    // Two columns with a 2-point gap: on a 375-wide screen each item is (375 - 2) / 2 = 186.5
    // wide.
    layout.itemSize = {(ui::Screen::size().width - 2) / 2, VideoDescCell::kHeight};
    layout.sectionInset = {};
    layout.scrollDirection = ui::ScrollDirection::Vertical;
    layout.minimumLineSpacing = 3;
    layout.minimumInteritemSpacing = 0;
    return layout;
}

void SkillRecommendViewController::viewDidLoad() {
    AddTitleViewController::viewDidLoad();
    setAnalyticsKeyWordsText("技术流-推荐");
    navTitleView()->setHiddenTitle(true);
    navTitleView()->setBtnTitle("订阅");
    navTitleView()->recommendBtn()->setSelected(true);
    setBefornBtn(navTitleView()->recommendBtn());
    setVcType(VcType::Skill);

    // A section a group: the screen answers the grid itself.
    containerCollectionView_ =
        makeListGrid(shared_from_this(), this, view()->bounds(), gridLayout(), backgroundColor());
    // These identifiers are the ones that cellForItemAtIndexPath and
    // viewForSupplementaryElementOfKind dequeue with.
    containerCollectionView_->registerClass<VideoDescCell>(VideoDescCell::kReuseIdentifier);
    containerCollectionView_->registerSupplementaryView(
        ui::kCollectionElementKindSectionHeader, CellHeaderView::kReuseIdentifier,
        [](const std::string& identifier) { return ui::make<CellHeaderView>(identifier); });
    view()->addSubview(containerCollectionView_);

    // The loader ignores the page number it is given, and requeesetData always asks for page 0.
    // This fits a list that has no pull-up paging.
    videoSourceArray_.attach(*this, containerCollectionView_,
                             [this](long long) { requeesetData(); });
    videoSourceArray_.start();
}

void SkillRecommendViewController::viewDidLayoutSubviews() {
    AddTitleViewController::viewDidLayoutSubviews();
    containerCollectionView_->setFrame(view()->bounds());
    // The overlaid page is resized to fill this view but keeps its own origin. Only a page whose
    // view is already loaded is touched.
    if (switchedPage_ && switchedPage_->isViewLoaded()) {
        auto frame = switchedPage_->view()->frame();
        frame.size = view()->bounds().size;
        switchedPage_->view()->setFrame(frame);
    }
}

void SkillRecommendViewController::addTableRefresh() {
    videoSourceArray_.addRefresh();
}

void SkillRecommendViewController::requeesetData() {
    videoSourceArray_.requestPage<protocol::video::kRecommended>(
        this, 0, {}, [](const protocol::video::Recommended& reply) { return reply.videoList; });
}

void SkillRecommendViewController::changeVC(const std::shared_ptr<ui::Button>& button) {
    // The base handling runs first. switchOf then tells which side of the switch the button stands
    // for. Any other value returns and leaves the current page in place.
    AddTitleViewController::changeVC(button);
    const auto which = BasisNavigationTitleView::switchOf(*button);
    std::shared_ptr<AddTitleViewController> page;
    if (which == TitleSwitch::Concern) {
        auto concern = ui::make<SkillConcernViewController>();
        // The concern page keeps this screen, weakly, as its root, and pushes its players on this
        // screen's navigation stack.
        concern->setRootViewController(
            std::static_pointer_cast<AddTitleViewController>(shared_from_this()));
        page = concern;
    } else if (which == TitleSwitch::Recommend) {
        // A recommend tap also lays a new instance of this class over the screen, with its own
        // grid and its own request.
        page = ui::make<SkillRecommendViewController>();
    } else {
        return;
    }
    // The page it covers goes, with its lists and requests: nothing would reach it again.
    if (switchedPage_) {
        switchedPage_->view()->removeFromSuperview();
        switchedPage_->removeFromParentViewController();
    }
    // The new page's view is added, then the page becomes a child. Assigning switchedPage_ drops
    // this screen's hold on the old page.
    view()->addSubview(page->view());
    addChildViewController(page);
    switchedPage_ = page;
}

void SkillRecommendViewController::openMoreVideo(const std::shared_ptr<KeyedButton>& button) {
    auto more = ui::make<MoreVideoViewController>();
    // The header stored "isuid" and "isName" on the button, and these lines turn them back into
    // the category id and name.
    more->setIsID(core::integerValue(button->value("isuid")));
    more->setIsName(modelText(button->value("isName")));
    hideTabbar(more);
    if (navTitleView()) {
        navTitleView()->removeFromSuperview();
    }
    if (auto navigation = navigationController()) {
        navigation->pushViewController(more, true);
    }
}

const protocol::video::CategoryGroup& SkillRecommendViewController::group(int section) const {
    // A negative or too-large section gets a shared empty group, so counts come out as 0 and
    // header texts as empty.
    static const protocol::video::CategoryGroup kNone;
    if (section < 0 || static_cast<size_t>(section) >= videoSourceArray_.size()) {
        return kNone;
    }
    return videoSourceArray_.at(section);
}

int SkillRecommendViewController::numberOfSectionsInCollectionView(ui::CollectionView&) {
    return static_cast<int>(videoSourceArray_.size());
}

int SkillRecommendViewController::numberOfItemsInSection(ui::CollectionView&, int section) {
    return static_cast<int>(group(section).video.size());
}

std::shared_ptr<ui::CollectionViewCell> SkillRecommendViewController::cellForItemAtIndexPath(
    ui::CollectionView& collectionView, ui::IndexPath indexPath) {
    auto cell = reusedCell<VideoDescCell>(collectionView, indexPath);
    // The item index is taken to lie within the group's videos, as numberOfItemsInSection
    // reported. at() checks it.
    cell->parseData(group(indexPath.section).video.at(static_cast<size_t>(indexPath.item())));
    return cell;
}

std::shared_ptr<ui::CollectionReusableView>
SkillRecommendViewController::viewForSupplementaryElementOfKind(ui::CollectionView& collectionView,
                                                                const std::string& kind,
                                                                ui::IndexPath indexPath) {
    // Only section headers are supplied. Any other kind gets null.
    if (kind != ui::kCollectionElementKindSectionHeader) {
        return nullptr;
    }
    auto header = std::static_pointer_cast<CellHeaderView>(
        collectionView.dequeueReusableSupplementaryViewOfKind(
            kind, CellHeaderView::kReuseIdentifier, indexPath));
    const auto& issue = group(indexPath.section).issue;
    header->gourpNameLabel()->setText(issue.isuName);
    const auto& more = header->moreVideoBtn();
    // Headers are reused, so the target that this screen added last time is removed first. Without
    // this, a reused header's button would call openMoreVideo once for each time the header was
    // filled.
    more->removeTarget(static_cast<const ui::ViewController*>(this));
    // The button is captured weakly, so the closure stored on it does not keep the button alive
    // through itself.
    std::weak_ptr<KeyedButton> weakMore = more;
    more->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                    core::weakCallback(this, [weakMore](SkillRecommendViewController& screen) {
                        if (auto tapped = weakMore.lock()) {
                            screen.openMoreVideo(tapped);
                        }
                    }));
    // These values are what openMoreVideo reads back when the button is tapped.
    more->setValue("isName", issue.isuName);
    more->setValue("isuid", issue.isuId);
    return header;
}

std::optional<ui::Size> SkillRecommendViewController::referenceSizeForHeaderInSection(
    ui::CollectionView&, int) {
    // Every header is the full screen width at the header view's fixed height, whatever the
    // section.
    return ui::Size{ui::Screen::size().width, CellHeaderView::kHeight};
}

void SkillRecommendViewController::didSelectItemAtIndexPath(ui::CollectionView&,
                                                            ui::IndexPath indexPath) {
    const auto& section = group(indexPath.section);
    const auto& item = section.video.at(static_cast<size_t>(indexPath.item()));
    auto player = ui::make<PlayerVideoViewController>();
    hideTabbar(player);
    if (navTitleView()) {
        navTitleView()->removeFromSuperview();
    }
    player->setVideoID(item.vId);
    // The video id comes from the item and the issue id from the group, turned into text. For
    // example, 42 becomes "42".
    player->setIsuId(std::to_string(section.issue.isuId));
    if (auto navigation = navigationController()) {
        navigation->pushViewController(player, true);
    }
}
