#pragma once

#include <memory>
#include <string>

#include "base/BasisViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextView.h"

// "吐槽信箱": a free text from the signed-in user to the server (`feedback::kSend`), sent as
// typed; a text of nothing but blanks and line breaks is asked for instead (kNoContent). A
// success empties the text; a refusal or a failure keeps it.
class UserFeedbackViewController : public BasisViewController {
  public:
    static constexpr int kTextTag = 101;
    static constexpr const char* kNoContent = "请填写吐槽内容";
    // What the text is called where its length is refused.
    static constexpr const char* kContentName = "吐槽内容";

  protected:
    UserFeedbackViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "UserFeedbackViewController";
    std::string className() const override { return kClassName; }
    std::string title() const override { return "吐槽信箱"; }

    void viewDidLoad() override;
    void submitEvents();

    const std::shared_ptr<ui::TextView>& descTextView() const { return descTextView_; }
    const std::shared_ptr<ui::Button>& submitBtn() const { return submitBtn_; }

  private:
    std::shared_ptr<ui::TextView> descTextView_;
    std::shared_ptr<ui::Button> submitBtn_;
};
