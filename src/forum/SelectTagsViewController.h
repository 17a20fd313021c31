#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/BasisViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "protocol/Replies.h"

// What the tag picker hands back: the chosen tags' names and identifiers, in the order they were
// chosen (both empty when none was chosen).
class NewBBSSelectTagsDelegate {
  public:
    virtual ~NewBBSSelectTagsDelegate() = default;
    virtual void selectTags(const std::vector<std::string>& names,
                            const std::vector<long long>& tagsId) = 0;
};

// The skill tags of a new post: the server's skill categories as rounded buttons in rows that
// wrap at the screen's width, those chosen before marked; the user toggles tags and confirms at
// most two. Hides the navigation bar and brings its own back and confirm controls.
class SelectTagsViewController : public BasisViewController {
  public:
    static constexpr const char* kTitle = "选择分类";
    static constexpr const char* kTooManyTags = "最多选择两个技能!";
    // The first row's top (the rows flow as TagFlow::picker's).
    static constexpr double kFirstRowTop = 156;

  protected:
    SelectTagsViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "SelectTagsViewController";
    std::string className() const override { return kClassName; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    std::shared_ptr<NewBBSSelectTagsDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<NewBBSSelectTagsDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const std::vector<std::string>& alreadySelectTagsNameArray() const { return alreadySelected_; }
    void setAlreadySelectTagsNameArray(std::vector<std::string> names) {
        alreadySelected_ = std::move(names);
    }

    // `issue::kTags`, with the loading overlay.
    void getUserTags();
    // One button per category ("isuId", "isuName"), in order, placed by layoutTags.
    void addTagBtn(const std::vector<protocol::SkillTag>& issues);
    // Where buttons of these widths go on a screen `screenWidth` wide: rows from y 156, 48 apart,
    // 15 from the left, 10 between buttons; a button that would pass the width less 30 starts
    // the next row (even the first one, when it alone is that wide).
    static std::vector<ui::Rect> layoutTags(const std::vector<double>& widths, double screenWidth);
    void selectSkillEvents(ui::Button& button);
    void clickDoneEvents();
    void goback();

    const std::shared_ptr<ui::ScrollView>& superView() const { return superView_; }
    const std::shared_ptr<ui::Button>& DoneBtn() const { return doneBtn_; }
    const std::vector<std::string>& tagsNameArray() const { return tagsNameArray_; }
    const std::vector<long long>& tagsIdArray() const { return tagsIdArray_; }

  private:
    std::weak_ptr<NewBBSSelectTagsDelegate> delegate_;
    std::weak_ptr<ui::NavigationController> navigation_;
    std::vector<std::string> alreadySelected_;
    std::shared_ptr<ui::ScrollView> superView_;
    std::shared_ptr<ui::Button> doneBtn_;
    std::shared_ptr<ui::Button> goBackBtn_;
    std::vector<std::string> tagsNameArray_;
    std::vector<long long> tagsIdArray_;
};
