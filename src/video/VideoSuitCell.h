#pragma once

#include <memory>

#include "platform/core/Json.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "video/VideoModels.h"

// A related video under the detail header: cover, title, uploader.
class VideoSuitCell : public ui::CollectionViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "VideoSuitCellIdes";

  protected:
    explicit VideoSuitCell(std::string reuseIdentifier = kReuseIdentifier);

  public:
    void parseData(const SkillVideoModel& model);
    void parseData(const core::Json& item) { parseData(SkillVideoModel::fromJson(item)); }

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
