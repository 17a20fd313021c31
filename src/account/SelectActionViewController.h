#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "base/BasisViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"

// The signed-out root: three full-screen welcome pictures paged sideways, a row of page dots
// (the current one 20 points wide and black, the others 10 wide and white; they only show the
// page and take no touches), and the ways in: "注册" (registration) and "登录" (sign-in). The
// status and navigation bars are hidden here.
class SelectActionViewController : public BasisViewController, public ui::ScrollViewDelegate {
  public:
    static constexpr int kPages = 3;
    static constexpr double kDotWidth = 10;
    static constexpr double kCurrentDotWidth = 20;
    static constexpr double kDefaultButtonMargin = 40;
    static constexpr double kShortScreenButtonMargin = 11;

  protected:
    SelectActionViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "SelectActionViewController";
    std::string className() const override { return kClassName; }

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool prefersStatusBarHidden() const override { return true; }
    void viewDidLoad() override;
    // A screen made while the phone was held sideways (a forced sign-out over the turned player)
    // is laid out again once the interface stands upright.
    void viewDidLayoutSubviews() override;
    void setUI();

    void clickRegisterEvents();
    void clickLoginEvents();
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    const std::shared_ptr<ui::ScrollView>& superView() const { return superView_; }
    const std::shared_ptr<ui::Button>& registerBtn() const { return registerBtn_; }
    const std::shared_ptr<ui::Button>& loginBtn() const { return loginBtn_; }
    const std::vector<std::shared_ptr<ui::Button>>& pageButtons() const { return pageButtons_; }
    // The dots' widths, in page order.
    const std::vector<double>& pageWidths() const { return pageWidths_; }
    // The distance of the buttons from the bottom edge.
    double buttomMarin() const { return buttomMarin_; }

  private:
    void buildInterface();
    // Sizes the pager and its pictures to the screen, keeping the page shown.
    void layoutPages();
    // Places the buttons and the dots by the margin and the dots' widths (the interface file's
    // constraints).
    void layoutButtonsAndDots();
    // The page whose dot is current.
    size_t currentPage() const;

    std::shared_ptr<ui::ScrollView> superView_;
    // The dots' row: reads as the page indicator and lets touches through to the pager.
    std::shared_ptr<ui::View> dotsRow_;
    std::vector<std::shared_ptr<ui::View>> pictures_;
    // The screen size the pages were last laid out for.
    ui::Size laidOutFor_;
    std::shared_ptr<ui::Button> registerBtn_;
    std::shared_ptr<ui::Button> loginBtn_;
    std::vector<std::shared_ptr<ui::Button>> pageButtons_;
    std::vector<double> pageWidths_;
    double buttomMarin_ = kDefaultButtonMargin;
};
