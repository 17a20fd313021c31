#pragma once

#include <memory>

#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "protocol/Replies.h"

// A subscribed uploader, the screen's width wide: the cover of their latest video, their avatar
// and name, how long ago that video came out and its number of comments.
class ConcernCollectionCell : public ui::CollectionViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "concernCells";
    static constexpr double kHeight = 230;

  protected:
    explicit ConcernCollectionCell(std::string reuseIdentifier = kReuseIdentifier);

  public:
    // Fills the cell from an uploader ("uIcon", "uName", "latest").
    void pastedata(const protocol::user::Uploader& uploader);

    const std::shared_ptr<ui::ImageView>& showImage() const { return showImage_; }
    const std::shared_ptr<ui::ImageView>& DOCAvatarImage() const { return DOCAvatarImage_; }
    const std::shared_ptr<ui::Label>& DOCLabel() const { return DOCLabel_; }
    const std::shared_ptr<ui::Label>& DOCOutTimeLabel() const { return DOCOutTimeLabel_; }
    const std::shared_ptr<ui::Label>& commentNumberLabel() const { return commentNumberLabel_; }
    const std::shared_ptr<ui::View>& noShopTipsView() const { return noShopTipsView_; }

    void setFrame(const ui::Rect& frame) override;

  private:
    std::shared_ptr<ui::ImageView> showImage_;
    std::shared_ptr<ui::ImageView> DOCAvatarImage_;
    std::shared_ptr<ui::Label> DOCLabel_;
    std::shared_ptr<ui::Label> DOCOutTimeLabel_;
    std::shared_ptr<ui::ImageView> commentIcon_;
    std::shared_ptr<ui::Label> commentNumberLabel_;
    // What the interface file shows over a cover; hidden, and nothing shows it again.
    std::shared_ptr<ui::View> noShopTipsView_;
    std::shared_ptr<ui::Label> tipsView_VideoNameLabel_;
    std::shared_ptr<ui::Label> tipsView_watchVideoNumberLabel_;
    std::shared_ptr<ui::Label> tipsView_starVideoNumberLabel_;
    std::shared_ptr<ui::Label> tipsView_videoPriceLabel_;
};
