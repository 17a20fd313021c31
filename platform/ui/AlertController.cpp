/*
 * Builds and lays out an alert or an action sheet. Actions stay in actions_ in the order they were
 * added, and actionViews_ holds one tappable AlertActionView per action at the same index.
 * loadView creates the dimmed backdrop, the box, the labels and, for a sheet, a separate box for
 * the way out, then builds the action views. addAction, offerWayOut and setMessage re-run the
 * layout only once the view is loaded. A tap reaches tapAction through a weak callback, and
 * tapAction dismisses the alert before it runs the handler.
 */
#include "platform/ui/AlertController.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Weak.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/SystemText.h"

namespace ui {

namespace {

// Layout sizes: an alert box is 270 wide with 44-high rows; a sheet sits 10 in from the screen
// edges, has 57-high rows and leaves 8 between its list and its way out.
constexpr double kAlertWidth = 270;
constexpr double kAlertRowHeight = 44;
constexpr double kSheetRowHeight = 57;
constexpr double kSheetMargin = 10;
constexpr double kSheetGap = 8;
constexpr double kTextLineHeight = 20;

// Lines a text takes at about 14 characters of 13 points per line: enough to size the box.
double textHeight(const std::optional<std::string>& text, double width) {
    if (!text || text->empty()) {
        return 0;
    }
    // Counts code points rather than bytes by skipping UTF-8 continuation bytes (10xxxxxx), so a
    // three-byte Chinese character counts once.
    size_t characters = 0;
    for (unsigned char c : *text) {
        if ((c & 0xC0) != 0x80) {
            ++characters;
        }
    }
    // With the alert's label width of 238, floor(238/13) gives 18 characters per line, so 40
    // characters take ceil(40/18) = 3 lines, which is 60. The max keeps perLine at 1 or more for
    // widths under 13.
    const double perLine = std::max(1.0, std::floor(width / 13));
    return std::ceil(static_cast<double>(characters) / perLine) * kTextLineHeight;
}

// The part of an alert a finger taps for one action: its title in a label.
class AlertActionView : public Control {
  public:
    AlertActionView(std::weak_ptr<AlertController> alert, size_t index, const AlertAction& action)
        : label_(ui::make<Label>()) {
        label_->setText(action.title());
        label_->setTextAlignment(TextAlignment::Center);
        label_->setFont(action.style() == AlertActionStyle::Cancel ? Font::boldSystem(17)
                                                                   : Font::system(17));
        label_->setTextColor(action.style() == AlertActionStyle::Destructive
                                 ? Color::rgb(255, 59, 48)
                                 : Color::rgb(0, 122, 255));
        addSubview(label_);
        setEnabled(action.isEnabled());
        // The alert is held only as a weak_ptr, so this view, which the alert owns through
        // actionViews_, does not form a cycle with it. The index is fixed here, which is why any
        // change to actions_ rebuilds every view.
        addTarget(ControlEvent::TouchUpInside,
                  core::weakCallback(std::move(alert), [index](AlertController& tapped) {
                      tapped.tapAction(index);
                  }));
    }

    // Keeps the label filling the control wherever the control is placed.
    void setFrame(const Rect& frame) override {
        Control::setFrame(frame);
        label_->setFrame(bounds());
    }
    std::string accessibilityLabel() const override { return label_->text(); }

  private:
    std::shared_ptr<Label> label_;
};

}  // namespace

// hasTitle_ is the only record of whether a title was given, because the base title is set to ""
// when there is none.
AlertController::AlertController(std::optional<std::string> title,
                                 std::optional<std::string> message, AlertControllerStyle style)
    : hasTitle_(title.has_value()), message_(std::move(message)), style_(style) {
    setTitle(title.value_or(""));
}

// Re-runs the layout right away when the view is loaded, so the labels and the box height follow
// the new text.
void AlertController::setMessage(std::optional<std::string> message) {
    message_ = std::move(message);
    if (isViewLoaded()) {
        viewDidLayoutSubviews();
    }
}

void AlertController::addAction(std::shared_ptr<AlertAction> action) {
    if (!action) {
        return;
    }
    // An own way out made way for the app's, added late.
    if (ownCancel_ && action->title() == systemText(SystemWord::Cancel)) {
        // Erasing by pointer removes only the sheet's own cancel action, so the app's action
        // becomes the one wayOut finds.
        std::erase(actions_, ownCancel_);
        ownCancel_.reset();
    }
    actions_.push_back(std::move(action));
    if (isViewLoaded()) {
        rebuildActionViews();
    }
}

// Does nothing for an alert, or when an action with the cancel title already exists, so repeated
// calls add at most one.
void AlertController::offerWayOut() {
    if (style_ != AlertControllerStyle::ActionSheet || wayOut()) {
        return;
    }
    ownCancel_ = AlertAction::make(systemText(SystemWord::Cancel), AlertActionStyle::Cancel);
    actions_.push_back(ownCancel_);
    if (isViewLoaded()) {
        rebuildActionViews();
    }
}

// Picks the first action whose title matches the cancel word, whatever its style; a Cancel-style
// action with another title does not count.
std::shared_ptr<AlertAction> AlertController::wayOut() const {
    if (style_ != AlertControllerStyle::ActionSheet) {
        return nullptr;
    }
    const std::string cancel = systemText(SystemWord::Cancel);
    for (const auto& action : actions_) {
        if (action->title() == cancel) {
            return action;
        }
    }
    return nullptr;
}

std::shared_ptr<View> AlertController::backControl() const {
    const auto way = wayOut();
    const auto it = std::find(actions_.begin(), actions_.end(), way);
    // Null when there is no way out; it is also null before loading, because actionViews_ is empty
    // then.
    return way ? viewForAction(static_cast<size_t>(it - actions_.begin())) : nullptr;
}

std::vector<std::shared_ptr<AlertAction>> AlertController::actionsInDisplayOrder() const {
    std::vector<std::shared_ptr<AlertAction>> order;
    if (style_ == AlertControllerStyle::ActionSheet) {
        const auto way = wayOut();
        for (const auto& action : actions_) {
            if (action != way) {
                order.push_back(action);
            }
        }
        if (way) {
            order.push_back(way);
        }
        return order;
    }
    std::vector<std::shared_ptr<AlertAction>> cancels;
    for (const auto& action : actions_) {
        (action->style() == AlertActionStyle::Cancel ? cancels : order).push_back(action);
    }
    // An alert with actions [OK, Cancel] shows [Cancel, OK]; one with [A, Cancel, B] shows [A, B,
    // Cancel].
    if (actions_.size() == 2 && cancels.size() == 1) {
        order.insert(order.begin(), cancels.front());
    } else {
        order.insert(order.end(), cancels.begin(), cancels.end());
    }
    return order;
}

bool AlertController::tapAction(size_t index) {
    if (index >= actions_.size() || !actions_[index]->isEnabled()) {
        return false;
    }
    // Holding the controller and the action strongly keeps both alive through
    // dismissViewController, which may release the presenter's references, until the handler has
    // run.
    auto keep = weak_from_this().lock();
    auto action = actions_[index];
    dismissViewController(true);
    if (action->handler()) {
        action->handler()(*action);
    }
    return true;
}

bool AlertController::tapAction(const std::string& title) {
    for (size_t i = 0; i < actions_.size(); ++i) {
        // Only the first action with a matching title is tapped.
        if (actions_[i]->title() == title) {
            return tapAction(i);
        }
    }
    return false;
}

std::shared_ptr<View> AlertController::viewForAction(size_t index) const {
    return index < actionViews_.size() ? actionViews_[index] : nullptr;
}

void AlertController::loadView() {
    auto dim = ui::make<View>(Screen::bounds());
    dim->setBackgroundColor(Color::black(0.4));
    box_ = ui::make<View>();
    box_->setBackgroundColor(Color::white());
    box_->setCornerRadius(13);
    dim->addSubview(box_);
    titleLabel_ = ui::make<Label>();
    titleLabel_->setFont(Font::boldSystem(style_ == AlertControllerStyle::Alert ? 17 : 13));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setNumberOfLines(0);
    box_->addSubview(titleLabel_);
    messageLabel_ = ui::make<Label>();
    messageLabel_->setFont(Font::system(13));
    messageLabel_->setTextAlignment(TextAlignment::Center);
    messageLabel_->setNumberOfLines(0);
    box_->addSubview(messageLabel_);
    if (style_ == AlertControllerStyle::ActionSheet) {
        cancelBox_ = ui::make<View>();
        cancelBox_->setBackgroundColor(Color::white());
        cancelBox_->setCornerRadius(13);
        dim->addSubview(cancelBox_);
    }
    setView(dim);
    rebuildActionViews();
}

// The old views are detached and new ones made because each view captures its index.
void AlertController::rebuildActionViews() {
    for (const auto& v : actionViews_) {
        v->removeFromSuperview();
    }
    actionViews_.clear();
    auto self = std::static_pointer_cast<AlertController>(weak_from_this().lock());
    for (size_t i = 0; i < actions_.size(); ++i) {
        actionViews_.push_back(ui::make<AlertActionView>(self, i, *actions_[i]));
    }
    viewDidLayoutSubviews();
}

void AlertController::viewDidLayoutSubviews() {
    const auto& root = viewIfLoaded();
    if (!root || !box_) {
        return;
    }
    const Rect bounds = root->bounds();
    // Copies each action's enabled flag to its view, since AlertAction::setEnabled only stores the
    // flag.
    for (size_t i = 0; i < actions_.size() && i < actionViews_.size(); ++i) {
        static_cast<Control&>(*actionViews_[i]).setEnabled(actions_[i]->isEnabled());
    }
    const auto order = actionsInDisplayOrder();
    // Maps an action in display order to its view through its index in actions_.
    auto viewOf = [&](const std::shared_ptr<AlertAction>& action) {
        const auto it = std::find(actions_.begin(), actions_.end(), action);
        return actionViews_.at(static_cast<size_t>(it - actions_.begin()));
    };

    const std::optional<std::string> shownTitle = hasTitle_ ? std::optional(title()) : std::nullopt;
    titleLabel_->setText(shownTitle.value_or(""));
    // A title given as "" is still shown, but textHeight gives it no height.
    titleLabel_->setHidden(!shownTitle);
    messageLabel_->setText(message_.value_or(""));
    messageLabel_->setHidden(!message_);
    // The labels under each other from `top`, `width` wide; returns where they end.
    auto placeLabels = [&](double top, double width) {
        const double titleHeight = textHeight(shownTitle, width);
        titleLabel_->setFrame({16, top, width, titleHeight});
        const double messageHeight = textHeight(message_, width);
        messageLabel_->setFrame({16, top + titleHeight, width, messageHeight});
        return top + titleHeight + messageHeight;
    };

    if (style_ == AlertControllerStyle::Alert) {
        // With a one-line title, the header is 20 + 20 + 20 = 60; two side-by-side actions give a
        // height of 104 and three stacked ones give 192. The box is centred on the screen.
        const double header = placeLabels(20, kAlertWidth - 32) + 20;
        const bool sideBySide = order.size() == 2;
        const double rows = sideBySide ? 1 : static_cast<double>(order.size());
        const double height = header + rows * kAlertRowHeight;
        box_->setFrame({(bounds.width() - kAlertWidth) / 2, (bounds.height() - height) / 2,
                        kAlertWidth, height});
        for (size_t i = 0; i < order.size(); ++i) {
            auto v = viewOf(order[i]);
            if (sideBySide) {
                // With two actions side by side, the first sits at x 0 and the second at x 135,
                // each 135 wide.
                v->setFrame({kAlertWidth / 2 * static_cast<double>(i), header, kAlertWidth / 2,
                             kAlertRowHeight});
            } else {
                v->setFrame({0, header + kAlertRowHeight * static_cast<double>(i), kAlertWidth,
                             kAlertRowHeight});
            }
            box_->addSubview(v);
        }
        return;
    }

    // Action sheet: the actions in a list at the bottom, the way out apart below it.
    const double width = bounds.width() - 2 * kSheetMargin;
    // Empty strings count as no text, so a sheet without real text gets a header of 0.
    const bool hasText = (shownTitle && !shownTitle->empty()) || (message_ && !message_->empty());
    const double header = hasText ? placeLabels(16, width - 32) + 16 : 0;
    std::vector<std::shared_ptr<AlertAction>> main;
    std::vector<std::shared_ptr<AlertAction>> cancels;
    const auto way = wayOut();
    for (const auto& action : order) {
        (action == way ? cancels : main).push_back(action);
    }
    const double cancelHeight = kSheetRowHeight * static_cast<double>(cancels.size());
    const double mainHeight = header + kSheetRowHeight * static_cast<double>(main.size());
    // Lays out upward from the bottom. On a screen 800 high with one way out, three other actions
    // and no header, the way out sits at y 733 with height 57, and the list at y 733 − 8 − 171 =
    // 554.
    double y = bounds.height() - kSheetMargin - cancelHeight;
    cancelBox_->setFrame({kSheetMargin, y, width, cancelHeight});
    cancelBox_->setHidden(cancels.empty());
    y -= (cancels.empty() ? 0 : kSheetGap) + mainHeight;
    box_->setFrame({kSheetMargin, y, width, mainHeight});
    for (size_t i = 0; i < main.size(); ++i) {
        auto v = viewOf(main[i]);
        v->setFrame({0, header + kSheetRowHeight * static_cast<double>(i), width, kSheetRowHeight});
        box_->addSubview(v);
    }
    for (size_t i = 0; i < cancels.size(); ++i) {
        auto v = viewOf(cancels[i]);
        // These rows use cancelBox_'s own coordinates, so they start at y 0.
        v->setFrame({0, kSheetRowHeight * static_cast<double>(i), width, kSheetRowHeight});
        cancelBox_->addSubview(v);
    }
}

}  // namespace ui
