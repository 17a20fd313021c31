#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/BasisViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

// One page of the pager: a picture shown as it is, or a picture's address, loaded through the
// image cache after Pubilc::URLEncodedString.
using BigImageElement = std::variant<std::shared_ptr<ui::Image>, std::string>;

// Pictures full screen, one page each, with the page number "n/N", a "保存" button that saves the
// shown picture to the photo album and a close button; a tap on a picture closes it too.
// Presented modally:
//
//     auto pager = ui::make<LookBigImageViewController>();
//     pager->setImgURLArray({picture});  // or the addresses of a post's pictures
//     pager->setIndex(0);
//     pager->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
//     presentViewController(pager, true);
//
// Page i is the image view tagged 1001 + i. Saving a page whose picture has not arrived yet
// does nothing.
class LookBigImageViewController : public BasisViewController, public ui::ScrollViewDelegate {
  public:
    static constexpr int kFirstPageTag = 1001;

  protected:
    LookBigImageViewController() = default;

  public:
    std::string className() const override { return "LookBigImageViewController"; }

    const std::vector<BigImageElement>& imgURLArray() const { return imgURLArray_; }
    void setImgURLArray(std::vector<BigImageElement> elements) {
        imgURLArray_ = std::move(elements);
    }
    long index() const { return index_; }
    void setIndex(long index) { index_ = index; }

    const std::shared_ptr<ui::ScrollView>& basisView() const { return basisView_; }
    const std::shared_ptr<ui::Label>& indexLabel() const { return indexLabel_; }

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool prefersStatusBarHidden() const override { return true; }
    void viewDidLoad() override;
    // The pages follow the view's size (a turned phone), keeping the page shown.
    void viewDidLayoutSubviews() override;
    // What a person's back does here: the close button.
    std::shared_ptr<ui::View> backControl() const override { return closeBtn_; }

    // Saves the shown page's picture to the photo album.
    void downloadImg();
    // The album's answer: "图片已保存到相册!", or "保存失败" with the error's description.
    void imageDidFinishSaving(const std::optional<std::string>& error);
    // Dismisses the pager, animated.
    void cancel();

    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    // The page shown: the pager's offset over its width, truncated.
    long currentPage() const;

  private:
    // Sizes the pager, its pages and the controls over it to `bounds`.
    void place(const ui::Rect& bounds);
    void showPage(long page);

    std::vector<BigImageElement> imgURLArray_;
    long index_ = 0;
    std::shared_ptr<ui::ScrollView> basisView_;
    std::shared_ptr<ui::Label> indexLabel_;
    std::shared_ptr<ui::Button> saveBtn_;
    std::shared_ptr<ui::Button> closeBtn_;
};
