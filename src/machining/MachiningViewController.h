#pragma once

#include <memory>
#include <vector>

#include "base/AddTitleViewController.h"
#include "platform/core/Json.h"
#include "platform/services/CardCarousel.h"
#include "platform/ui/ScrollView.h"

// The "加工库" tab's root: two cards in a paged carousel, "螺纹编程" (the thread-type list) and
// "书籍推荐" (the recommended books), over a strip of two buttons that name them and follow the
// carousel both ways. Its title bar shows the title, the message button and the unread badge
// only.
class MachiningViewController : public AddTitleViewController,
                                public svc::CardCarouselDataSource,
                                public svc::CardCarouselDelegate {
  public:
    static constexpr double kStripHeight = 46;
    static constexpr int kFirstStripTag = 101;

  protected:
    MachiningViewController() = default;

  public:
    using Base = AddTitleViewController;
    static constexpr const char* kClassName = "MachiningViewController";
    std::string className() const override { return kClassName; }

    void viewDidLoad() override;

    // The title bar: the title "加工库" in place of the switch; no write or search button.
    void controllerPagesetup();
    void createUI();
    // Selects a strip button; `isScroll` when the carousel reported its card (else the carousel
    // is brought to the button's card).
    void clickTopEvents(const std::shared_ptr<ui::Button>& button, bool isScroll);

    // The cards: "img", "class" and "desc" of each.
    const std::vector<core::Json>& dataArray();
    const std::shared_ptr<ui::Button>& befromBtn() const { return befromBtn_; }
    const std::shared_ptr<ui::ScrollView>& basisView() const { return basisView_; }
    const std::shared_ptr<svc::CardCarousel>& shufflingView() const { return shufflingView_; }

    // The carousel's data source and delegate.
    int numberOfCardsInCarousel(svc::CardCarousel&) override;
    std::shared_ptr<svc::CarouselCard> cardForIndex(svc::CardCarousel& carousel,
                                                    int index) override;
    std::optional<ui::Size> sizeForCards(svc::CardCarousel&) override;
    void didSelectCard(svc::CardCarousel&, const std::shared_ptr<svc::CarouselCard>&,
                       int index) override;
    void didScrollToCard(svc::CardCarousel&, int index) override;

  private:
    ui::Size cardSize() const;

    std::shared_ptr<ui::Button> befromBtn_;
    std::shared_ptr<ui::ScrollView> basisView_;
    std::shared_ptr<svc::CardCarousel> shufflingView_;
    std::vector<core::Json> dataArray_;
};
