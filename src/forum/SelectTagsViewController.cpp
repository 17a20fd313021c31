/*
 * Builds the skill-tag picker. viewDidLoad lays out a scroll view holding the back button and
 * headings, plus a fixed confirm button, and then fetches the categories. addTagBtn turns the
 * reply into bordered buttons placed by layoutTags and pre-selects those named in
 * alreadySelected_. selectSkillEvents keeps tagsNameArray_ and tagsIdArray_ in step with the
 * buttons' selection. clickDoneEvents hands both lists to the weakly held delegate and pops the
 * screen, and the navigation bar stays hidden while the screen shows.
 */
#include "forum/SelectTagsViewController.h"

#include <algorithm>

#include "base/Pubilc.h"
#include "base/TagFlow.h"
#include "base/UIViewController+Extension.h"
#include "forum/ForumRequest.h"
#include "platform/core/Weak.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Text.h"

namespace {

constexpr double kTagPickerMargin = 15;
constexpr double kPadding = 20;

}  // namespace

void SelectTagsViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    const ui::Size screen = ui::Screen::size();
    view()->setBackgroundColor(ui::Color::white());

    // The scroll view stops 80 above the bottom. The confirm button sits in that strip, at height
    // - 70 and outside the scroll view, so it stays put while the tags scroll.
    superView_ = ui::make<ui::ScrollView>(ui::Rect{0, 0, screen.width, screen.height - 80});
    superView_->setAlwaysBounceVertical(true);
    view()->addSubview(superView_);

    // The back button lives inside the scroll view, so it scrolls away with the content.
    goBackBtn_ = ui::make<ui::Button>(ui::Rect{5, 25, 44, 44});
    goBackBtn_->setImage(ui::Image::named("backItemIcon"));
    goBackBtn_->setAccessibilityLabel("返回");
    goBackBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                          core::weakCallback(this, &SelectTagsViewController::goback));
    superView_->addSubview(goBackBtn_);

    auto heading = ui::make<ui::Label>(
        ui::Rect{kTagPickerMargin, 80, screen.width - 2 * kTagPickerMargin, 30});
    heading->setText(kTitle);
    heading->setFont(ui::Font::boldSystem(22));
    superView_->addSubview(heading);
    auto hint = ui::make<ui::Label>(
        ui::Rect{kTagPickerMargin, 112, screen.width - 2 * kTagPickerMargin, 20});
    hint->setText("选择一到两个技能分类");
    hint->setFont(ui::Font::system(13));
    hint->setTextColor(Pubilc::colorWithHexString("77909D"));
    superView_->addSubview(hint);

    doneBtn_ = ui::make<ui::Button>(ui::Rect{30, screen.height - 70, screen.width - 60, 40});
    doneBtn_->setTitle("确定");
    doneBtn_->setTitleColor(ui::Color::black());
    doneBtn_->setBackgroundColor(Pubilc::colorWithHexString("FFC200"));
    doneBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                        core::weakCallback(this, &SelectTagsViewController::clickDoneEvents));
    Pubilc::cutRoundView(doneBtn_, 20);
    view()->addSubview(doneBtn_);

    // Fetched last because the reply's buttons are added to superView_, which must exist by then.
    getUserTags();
}

void SelectTagsViewController::viewWillAppear(bool animated) {
    BasisViewController::viewWillAppear(animated);
    // Stored so viewWillDisappear can reach the stack this screen hid the bar on. The weak pointer
    // does not keep that stack alive.
    navigation_ = navigationController();
    if (auto navigation = navigation_.lock()) {
        navigation->setNavigationBarHidden(true, animated);
    }
}

void SelectTagsViewController::viewWillDisappear(bool animated) {
    BasisViewController::viewWillDisappear(animated);
    // Popped, the screen has left the stack already: the bar goes back on the stack it hid.
    if (auto navigation = navigation_.lock()) {
        navigation->setNavigationBarHidden(false, animated);
    }
}

void SelectTagsViewController::getUserTags() {
    forum::post<protocol::issue::kTags>(
        this, {},
        [](SelectTagsViewController& self, const protocol::issue::Tags& reply) {
            self.addTagBtn(reply.issues);
        },
        true);
}

std::vector<ui::Rect> SelectTagsViewController::layoutTags(const std::vector<double>& widths,
                                                           double screenWidth) {
    TagFlow flow = TagFlow::picker(kFirstRowTop, screenWidth);
    flow.wholeRunWraps = false;
    return flowTags(widths, flow);
}

void SelectTagsViewController::addTagBtn(const std::vector<protocol::SkillTag>& issues) {
    const double width = ui::Screen::size().width;
    const ui::Font font = ui::Font::system(15);
    // Each button is its name's measured width plus 20 of padding. widths[i] and frames[i] line up
    // with issues[i].
    std::vector<double> widths;
    for (const auto& issue : issues) {
        // One line of the name in a box the row's width wide and two lines high.
        widths.push_back(
            ui::TextLayout::measure(issue.isuName, font, width - 2 * kTagPickerMargin, 2).width +
            kPadding);
    }
    const auto frames = layoutTags(widths, width);
    double bottom = 0;
    for (size_t i = 0; i < issues.size(); ++i) {
        const auto& issue = issues[i];
        const std::string& name = issue.isuName;
        auto button = ui::make<ui::Button>(frames[i]);
        button->setBackgroundColor(ui::Color::white());
        Pubilc::setBorderRaidus(18, 1.5, Pubilc::colorWithHexString("FFC200"), button);
        button->setTitle(name);
        button->setTitleColor(ui::Color::black());
        button->titleLabel()->setFont(font);
        // The category id travels in the tag, and selectSkillEvents reads it back as the id it
        // records.
        button->setTag(static_cast<int>(issue.isuId));
        button->addTarget(
            weak_from_this(), ui::ControlEvent::TouchUpInside,
            core::weakCallback(this, [](SelectTagsViewController& self, ui::Control& sender) {
                self.selectSkillEvents(static_cast<ui::Button&>(sender));
            }));
        // A preselected tag is first forced unselected, so selectSkillEvents flips it on and
        // appends its name and id just as a tap would. Preselected tags therefore enter the arrays
        // in the server's order.
        if (std::find(alreadySelected_.begin(), alreadySelected_.end(), name) !=
            alreadySelected_.end()) {
            button->setSelected(false);
            selectSkillEvents(*button);
        }
        superView_->addSubview(button);
        bottom = std::max(bottom, frames[i].maxY());
    }
    // The content is at least as tall as the scroll view itself, so a short list still bounces
    // vertically. For example, tags ending at y 300 in a 587-high scroll view give a content
    // height of 587 rather than 315.
    superView_->setContentSize(
        {width, std::max(bottom + kTagPickerMargin, superView_->frame().height())});
}

void SelectTagsViewController::selectSkillEvents(ui::Button& button) {
    button.setSelected(!button.isSelected());
    // The name comes from the normal-state title set in addTagBtn. Deselecting erases every entry
    // equal to the name and every entry equal to the id.
    const std::string name = button.titleForState(ui::ControlState::Normal).value_or("");
    const long long id = button.tag();
    if (button.isSelected()) {
        button.setBackgroundColor(Pubilc::colorWithHexString("FFED18"));
        tagsIdArray_.push_back(id);
        tagsNameArray_.push_back(name);
    } else {
        button.setBackgroundColor(ui::Color::white());
        std::erase(tagsNameArray_, name);
        std::erase(tagsIdArray_, id);
    }
}

void SelectTagsViewController::clickDoneEvents() {
    // More than two tags shows an alert and keeps the screen open. Zero tags goes through, so the
    // delegate can receive two empty lists.
    if (tagsNameArray_.size() > 2) {
        createAlertforMessage(*this, std::string(kTooManyTags));
        return;
    }
    // Without a live delegate the choice is dropped, but the screen still closes.
    if (auto delegate = delegate_.lock()) {
        delegate->selectTags(tagsNameArray_, tagsIdArray_);
    }
    goback();
}

void SelectTagsViewController::goback() {
    if (auto navigation = navigationController()) {
        navigation->popViewController(true);
    }
}
