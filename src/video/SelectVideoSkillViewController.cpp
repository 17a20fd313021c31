/*
 * Builds the picker for a new video's skill category. A scroll view fills the screen, and a
 * rounded black done button sits over it near the bottom. The server's categories then arrive and
 * are laid out in the scroll view as a flow of rounded buttons. Tapping one turns it black with
 * white text and turns the previous choice back to white, so one choice stays marked; its title
 * and tag become the name and identifier. Done hands these to the delegate, if it still exists,
 * and leaves the screen; with no tap, it reports no name and 0.
 */
#include "video/SelectVideoSkillViewController.h"

#include <algorithm>

#include "base/Pubilc.h"
#include "base/ScreenRequest.h"
#include "base/TagFlow.h"
#include "base/UIViewController+Extension.h"
#include "net/RequestHelper.h"
#include "platform/core/Weak.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Text.h"
#include "video/VideoModels.h"

namespace {

constexpr double kMargin = 15;
constexpr double kPadding = 20;
constexpr double kDoneHeight = 50;

}  // namespace

void SelectVideoSkillViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    const ui::Size screen = ui::Screen::size();
    superview_ = ui::make<ui::ScrollView>(view()->bounds());
    superview_->setAlwaysBounceVertical(true);
    // The done button is added after the scroll view, so it stays on top and does not scroll with
    // the tags.
    view()->addSubview(superview_);

    doneBtn_ = ui::make<ui::Button>(
        ui::Rect{30, view()->bounds().height() - kDoneHeight - 20, screen.width - 60, kDoneHeight});
    doneBtn_->setTitle(kDoneTitle);
    doneBtn_->setTitleColor(ui::Color::white());
    doneBtn_->setBackgroundColor(ui::Color::black());
    doneBtn_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                        core::weakCallback(this, &SelectVideoSkillViewController::doneEvents));
    view()->addSubview(doneBtn_);

    getUserTags();
    // A radius of 25 is half of kDoneHeight, which gives the button fully round ends.
    Pubilc::cutRoundView(doneBtn_, 25);
}

void SelectVideoSkillViewController::getUserTags() {
    screen_request::post<protocol::issue::kTags>(
        this, {},
        [](SelectVideoSkillViewController& screen, const protocol::issue::Tags& reply) {
            screen.addTagBtn(reply.issues);
        },
        true);
}

std::vector<ui::Rect> SelectVideoSkillViewController::layoutTags(const std::vector<double>& widths,
                                                                 double screenWidth) {
    return flowTags(widths, TagFlow::picker(kFirstRowTop, screenWidth));
}

void SelectVideoSkillViewController::addTagBtn(const std::vector<protocol::SkillTag>& issues) {
    const double width = ui::Screen::size().width;
    const ui::Font font = ui::Font::system(15);
    std::vector<double> widths;
    for (const auto& issue : issues) {
        // The name in a box the row's width wide and two lines (36 points) high.
        widths.push_back(
            ui::TextLayout::measure(issue.isuName, font, width - 2 * kMargin, 2).width + kPadding);
    }
    const auto frames = layoutTags(widths, width);
    double bottom = 0;
    for (size_t i = 0; i < issues.size(); ++i) {
        const auto& issue = issues[i];
        auto button = ui::make<ui::Button>(frames[i]);
        Pubilc::setBorderRaidus(18, 1, ui::Color::black(), button);
        button->setBackgroundColor(ui::Color::white());
        button->titleLabel()->setFont(font);
        button->setTitleColor(ui::Color::black());
        button->setTitle(issue.isuName);
        // The tag carries the category's identifier; selectSkillEvents reads it back as skid_.
        button->setTag(static_cast<int>(issue.isuId));
        button->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                          core::weakCallback(this, [](SelectVideoSkillViewController& screen,
                                                      ui::Control& sender) {
                              screen.selectSkillEvents(
                                  std::static_pointer_cast<ui::Button>(sender.shared_from_this()));
                          }));
        superview_->addSubview(button);
        // After the loop, bottom is the lowest button edge; at 300 the content height becomes 390,
        // unless the scroll view is taller.
        bottom = std::max(bottom, frames[i].maxY());
    }
    // Room to scroll to the last row above the done button.
    superview_->setContentSize(
        {width, std::max(bottom + kDoneHeight + 40, superview_->frame().height())});
}

void SelectVideoSkillViewController::selectSkillEvents(const std::shared_ptr<ui::Button>& button) {
    // A button with no title gives "", not none, so after any tap skname_ always holds a value.
    skname_ = button->titleForState(ui::ControlState::Normal).value_or("");
    skid_ = button->tag();
    button->setSelected(true);
    button->setBackgroundColor(ui::Color::black());
    button->setTitleColor(ui::Color::white());
    // Tapping the chosen button again keeps it chosen; only a different earlier button is reset.
    if (befromBtn_ && befromBtn_ != button) {
        befromBtn_->setSelected(false);
        befromBtn_->setBackgroundColor(ui::Color::white());
        befromBtn_->setTitleColor(ui::Color::black());
    }
    befromBtn_ = button;
}

void SelectVideoSkillViewController::doneEvents() {
    // The delegate is held weakly; if it is gone, nothing is reported but the screen still pops.
    if (auto delegate = delegate_.lock()) {
        delegate->selectSkill(skname_, skid_);
    }
    if (auto navigation = navigationController()) {
        navigation->popViewController(true);
    }
}
