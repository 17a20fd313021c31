/*
 * Declares the header view with its reuse identifier and its fixed height of 40. Accessors hand
 * out its three subviews so the grid's data source can fill the name and attach the button's
 * action.
 */
#pragma once

#include <memory>

#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "video/KeyedButton.h"

// A category's header in the recommended grid: its name and the button for all its videos.
class CellHeaderView : public ui::CollectionReusableView {
  public:
    static constexpr const char* kReuseIdentifier = "CellHeaderView";
    // The header's fixed height in points; setFrame lays out subviews only within the top 35.
    static constexpr double kHeight = 40;
    // The button's title.
    static constexpr const char* kMoreTitle = "更多";

  protected:
    explicit CellHeaderView(std::string reuseIdentifier = kReuseIdentifier);

  public:
    const std::shared_ptr<ui::ImageView>& colorimage() const { return colorimage_; }
    const std::shared_ptr<ui::Label>& gourpNameLabel() const { return gourpNameLabel_; }
    const std::shared_ptr<KeyedButton>& moreVideoBtn() const { return moreVideoBtn_; }

    void setFrame(const ui::Rect& frame) override;

  private:
    std::shared_ptr<ui::ImageView> colorimage_;
    std::shared_ptr<ui::Label> gourpNameLabel_;
    std::shared_ptr<KeyedButton> moreVideoBtn_;
};
