#pragma once

#include <memory>
#include <string>

#include "base/BasisViewController.h"
#include "base/UIViewController+Extension.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextView.h"
#include "protocol/Replies.h"

// "查看代码": one generated program, read from Documents/MACROCODE/NAME.txt when the screen loads,
// as selectable read-only text. The edit menu's own item "粘贴到剪切板" copies the whole program;
// the share button uploads it (`user::kShareProgram`: in the form, or a long program as a text
// file) and, once the server answers with its link, shows the share panel (QQ, WeChat, cancel) in
// the popup presenter. A program past what the server takes is not sent: the person is told.
class LookCodeViewController : public BasisViewController {
  public:
    static constexpr const char* kCopyAction = "copyToClipboard";
    static constexpr const char* kCopyTitle = "粘贴到剪切板";
    static constexpr const char* kProgramTooLargeMessage = "程序超过64MB,无法分享!";

  protected:
    LookCodeViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "LookCodeViewController";
    std::string className() const override { return kClassName; }
    std::string title() const override { return "查看代码"; }

    // The program's name; set before the screen loads.
    const std::string& fileName() const { return fileName_; }
    void setFileName(std::string name) { fileName_ = std::move(name); }
    // The link of the last successful upload; empty until then.
    const std::string& shareURLString() const { return shareURLString_; }

    const std::shared_ptr<ui::TextView>& textview() const { return textview_; }
    const std::shared_ptr<ui::Button>& shareCodeBtn() const { return shareCodeBtn_; }
    const std::shared_ptr<ui::View>& shareView() const { return shareView_; }

    void viewDidLoad() override;

    // The edit menu's item: the whole text goes to the pasteboard, whatever is selected.
    void copyToClipboard();
    // Uploads the program and, on success, shows the share panel.
    void clickShareCode();
    void shretoQQ();
    void sharetoWechat();
    void cancelShare();

    bool canPerformAction(const std::string& action) const override;
    void performAction(const std::string& action) override;

  private:
    void buildShareView();
    void uploaded(const protocol::user::SharedProgram& shared);
    void share(SharePlatform platform);

    std::string fileName_;
    std::string shareURLString_;
    std::shared_ptr<ui::TextView> textview_;
    std::shared_ptr<ui::Button> shareCodeBtn_;
    std::shared_ptr<ui::View> shareView_;
    std::shared_ptr<ui::Button> shareCancel_;  // the share sheet's way out
};
