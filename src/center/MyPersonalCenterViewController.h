#pragma once

#include <memory>
#include <string>
#include <vector>

#include "account/RegisterAddTagViewController.h"
#include "base/BasisViewController.h"

namespace ui {
class ImageView;
class Label;
class View;
}  // namespace ui

// The "我" tab's root: the signed-in user's own centre. It has no title bar and does not follow
// the push count. Its header shows the signed-in user and is redrawn on "ChangeUserData".
class MyPersonalCenterViewController : public BasisViewController, public uploadUserTagsDelegate {
  protected:
    MyPersonalCenterViewController() = default;

  public:
    std::string className() const override { return "MyPersonalCenterViewController"; }

    void viewDidLoad() override;

    // Redraws the header from the signed-in user: avatar, name and sex icon.
    void loadTableHeaderSource();
    // Opens the skill-tag picker to edit the signed-in user's tags, those of userTagsArray
    // selected at first.
    void uplaodUserTag();
    // The skill tags saved from the tag picker become the centre's own and the header is rebuilt.
    void uploadSuccessTags(const std::vector<std::string>& tags) override;
    const std::vector<std::string>& userTagsArray() const { return userTagsArray_; }

    // The header's parts, for the screen text and tests.
    const std::shared_ptr<ui::View>& tableHeaderView() const { return header_; }

  private:
    void addViewForTableHeaderView();

    std::vector<std::string> userTagsArray_;
    std::shared_ptr<ui::View> header_;
    std::shared_ptr<ui::ImageView> avatar_;
    std::shared_ptr<ui::Label> name_;
    std::shared_ptr<ui::ImageView> sex_;
    std::shared_ptr<ui::Label> tags_;
};
