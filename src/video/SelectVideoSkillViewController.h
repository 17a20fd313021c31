#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/BasisViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "protocol/Replies.h"

// Told the category chosen on the picker: its name (none when nothing was chosen) and its
// identifier (0 then).
class SelectVideoSkillViewControllerDelegate {
  public:
    virtual ~SelectVideoSkillViewControllerDelegate() = default;
    virtual void selectSkill(const std::optional<std::string>& name, long long skillID) = 0;
};

// The skill category of a new video: the server's categories as a flow of rounded buttons, one of
// which is chosen; the done button reports it and goes back.
class SelectVideoSkillViewController : public BasisViewController {
  public:
    static constexpr const char* kTitle = "选择分类";
    static constexpr const char* kDoneTitle = "完成";
    // The first row's top (the rows flow as TagFlow::picker's).
    static constexpr double kFirstRowTop = 80;

  protected:
    SelectVideoSkillViewController() = default;

  public:
    std::string className() const override { return "SelectVideoSkillViewController"; }
    std::string title() const override { return kTitle; }

    void viewDidLoad() override;

    std::shared_ptr<SelectVideoSkillViewControllerDelegate> delegate() const {
        return delegate_.lock();
    }
    void setDelegate(std::weak_ptr<SelectVideoSkillViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // `issue::kTags`, with the loading overlay.
    void getUserTags();
    // One button per category in their order, placed by layoutTags.
    void addTagBtn(const std::vector<protocol::SkillTag>& issues);
    // Where buttons of these widths go on a screen `screenWidth` wide: rows from y 80, 48 apart,
    // from x 15 with 10 between buttons; a button whose right edge (with a gap of 10) would pass
    // the width less 30 starts the next row.
    static std::vector<ui::Rect> layoutTags(const std::vector<double>& widths, double screenWidth);
    void selectSkillEvents(const std::shared_ptr<ui::Button>& button);
    void doneEvents();

    const std::shared_ptr<ui::ScrollView>& superview() const { return superview_; }
    const std::shared_ptr<ui::Button>& doneBtn() const { return doneBtn_; }
    const std::shared_ptr<ui::Button>& befromBtn() const { return befromBtn_; }
    long long skid() const { return skid_; }
    const std::optional<std::string>& skname() const { return skname_; }

  private:
    std::weak_ptr<SelectVideoSkillViewControllerDelegate> delegate_;
    std::shared_ptr<ui::ScrollView> superview_;
    std::shared_ptr<ui::Button> doneBtn_;
    std::shared_ptr<ui::Button> befromBtn_;
    long long skid_ = 0;
    std::optional<std::string> skname_;
};
