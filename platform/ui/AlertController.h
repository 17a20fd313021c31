#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/PendingTransition.h"
#include "platform/ui/ViewController.h"

namespace ui {

enum class AlertControllerStyle { Alert, ActionSheet };
enum class AlertActionStyle { Default, Cancel, Destructive };

class AlertAction {
  public:
    using Handler = std::function<void(AlertAction&)>;

    AlertAction(std::string title, AlertActionStyle style, Handler handler = {})
        : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}
    static std::shared_ptr<AlertAction> make(std::string title,
                                             AlertActionStyle style = AlertActionStyle::Default,
                                             Handler handler = {}) {
        return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
    }

    const std::string& title() const { return title_; }
    AlertActionStyle style() const { return style_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    const Handler& handler() const { return handler_; }

  private:
    std::string title_;
    AlertActionStyle style_;
    Handler handler_;
    bool enabled_ = true;
};

// An alert (a box in the middle of the screen) or an action sheet (a list at the bottom) with a
// title, a message and actions. Presented from any screen, it shows in the application's alert
// layer, above every window; the presenting screen stays on screen under it. Tapping an action
// takes the alert away and then runs the action's handler.
//
// An action sheet always has a way out, as a phone's does: its action titled with the cancel word
// (systemText(SystemWord::Cancel), "取消"), which stands apart at the bottom. A sheet given none
// offers one of its own when it is presented, which takes the sheet away and runs nothing; an
// action of another title that the app put in the cancel style then joins the list above it.
class AlertController : public ViewController {
  protected:
    AlertController(std::optional<std::string> title, std::optional<std::string> message,
                    AlertControllerStyle style = AlertControllerStyle::Alert);

  public:
    std::string className() const override { return "AlertController"; }

    // The alert's title; title() gives "" when it has none.
    bool hasTitle() const { return hasTitle_; }
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message);
    AlertControllerStyle preferredStyle() const { return style_; }

    void addAction(std::shared_ptr<AlertAction> action);
    // In the order they were added.
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
    // In the order they show: an alert with two actions puts the cancel action on the left,
    // otherwise the cancel action comes last; a sheet's way out comes last.
    std::vector<std::shared_ptr<AlertAction>> actionsInDisplayOrder() const;
    // A sheet's way out (see above); none for an alert, which must be answered.
    std::shared_ptr<AlertAction> wayOut() const;
    // The view of the sheet's way out, what a person's back takes; none for an alert.
    std::shared_ptr<View> backControl() const override;

    // A person taps the action (by its place in actions(), or its title): the alert is
    // dismissed, then the handler runs. False for a disabled or unknown action.
    bool tapAction(size_t index);
    bool tapAction(const std::string& title);
    // The view a finger taps for the action, once the alert's view is loaded.
    std::shared_ptr<View> viewForAction(size_t index) const;
    // The box (alert) or list (action sheet) inside the dimmed full-screen view, and the labels
    // in it (hidden when the alert has no title or message).
    const std::shared_ptr<View>& contentView() const { return box_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Label>& messageLabel() const { return messageLabel_; }

    void loadView() override;
    void viewDidLayoutSubviews() override;

  private:
    friend class Application;

    // A sheet without a way out gets its own, before it shows.
    void offerWayOut();
    void rebuildActionViews();

    bool hasTitle_;
    std::optional<std::string> message_;
    AlertControllerStyle style_;
    std::vector<std::shared_ptr<AlertAction>> actions_;
    std::shared_ptr<AlertAction> ownCancel_;  // the sheet's own way out, while it has one
    std::shared_ptr<View> box_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> messageLabel_;
    std::shared_ptr<View> cancelBox_;
    std::vector<std::shared_ptr<View>> actionViews_;  // by index in actions_
    PendingTransition alertTransition_;
};

}  // namespace ui
