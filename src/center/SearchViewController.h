#pragma once

#include <functional>
#include <memory>

#include "base/BasisViewController.h"
#include "platform/ui/Button.h"

// The search over videos and posts, presented modally in its own navigation container from a
// tab root's title bar.
class SearchViewController : public BasisViewController {
  protected:
    SearchViewController() = default;

  public:
    // The kinds searched: posts ("Article.php") for 102, videos ("Video.php") for anything else.
    static constexpr int kSearchPosts = 102;

    std::string className() const override { return "SearchViewController"; }

    void viewDidLoad() override;

    // Runs the callback at once: the opener sets the search's kind in it before showing it.
    void setPushVcSearType(std::function<void()> callback);
    int type() const { return type_; }
    void setType(int type) { type_ = type; }
    bool searchesPosts() const { return type_ == kSearchPosts; }

    // The "取消" button of the title view: closes the search.
    const std::shared_ptr<ui::Button>& cancelBtn() const { return cancelBtn_; }
    void cancelEevents();

  private:
    std::function<void()> pushVcSearType_;
    int type_ = 0;
    std::shared_ptr<ui::Button> cancelBtn_;
};
