/*
 * Declares the video grid cell. The constructor makes its four subviews, setFrame places them by
 * width, and parseData fills three of them from an item; a subclass can reuse all of it under
 * another reuse identifier.
 */
#pragma once

#include <memory>

#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "protocol/Replies.h"

// A video of the grids: its cover, title and uploader.
class VideoDescCell : public ui::CollectionViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "descCell";
    // The cover (120 high) and the labels beneath it, the last ending at 176, fit within this
    // height.
    static constexpr double kHeight = 180;

  protected:
    explicit VideoDescCell(std::string reuseIdentifier = kReuseIdentifier);

  public:
    // Fills the cell from a list item ("vCover", "vTitle", "uName").
    void parseData(const protocol::VideoItem& item);

    const std::shared_ptr<ui::ImageView>& videoFirstimage() const { return videoFirstimage_; }
    const std::shared_ptr<ui::Label>& descLabel() const { return descLabel_; }
    const std::shared_ptr<ui::Label>& priceLabel() const { return priceLabel_; }
    const std::shared_ptr<ui::Label>& DOCLabel() const { return DOCLabel_; }

    void setFrame(const ui::Rect& frame) override;

  private:
    std::shared_ptr<ui::ImageView> videoFirstimage_;
    std::shared_ptr<ui::Label> descLabel_;
    std::shared_ptr<ui::Label> priceLabel_;
    std::shared_ptr<ui::Label> DOCLabel_;
};
