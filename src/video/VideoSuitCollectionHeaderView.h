/*
 * Declares the detail header, a reusable collection view that owns its subviews and exposes each
 * through a getter so the screen can fill them and wire their taps. setFrame lays them out from
 * the frame's width.
 */
#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "video/KeyedButton.h"
#include "video/PlayVideoBtn.h"

// The detail screen's header: the video's title, the four actions "分享", "缓存", "收藏" and
// "评论(n)", the uploader with the subscribe button and the subscriber count, and the category
// with the button for its other videos.
class VideoSuitCollectionHeaderView : public ui::CollectionReusableView {
  public:
    static constexpr const char* kReuseIdentifier = "CellHeaderViewIdes";
    // Covers the lowest laid-out view: the more-videos button ends at 215, and the remaining 30
    // are left below it.
    static constexpr double kHeight = 245;
    // The comment button's title until a video with comments fills it.
    static constexpr const char* kCommentTitle = "评论(0)";
    // The subscribe button's normal title; kSubscribedTitle shows when the button is selected.
    static constexpr const char* kSubscribeTitle = "订阅";
    static constexpr const char* kSubscribedTitle = "已订阅";

  protected:
    // Builds and adds all subviews but sets no frames; they stay unplaced until setFrame runs.
    explicit VideoSuitCollectionHeaderView(std::string reuseIdentifier = kReuseIdentifier);

  public:
    const std::shared_ptr<PlayVideoBtn>& shareBtn() const { return shareBtn_; }
    const std::shared_ptr<PlayVideoBtn>& downLoadVideoBtn() const { return downLoadVideoBtn_; }
    const std::shared_ptr<PlayVideoBtn>& starBtn() const { return starBtn_; }
    const std::shared_ptr<PlayVideoBtn>& CommentBtn() const { return CommentBtn_; }
    const std::shared_ptr<ui::Label>& videoDescTitleLabel() const { return videoDescTitleLabel_; }
    const std::shared_ptr<ui::ImageView>& DOCAvatatImage() const { return DOCAvatatImage_; }
    const std::shared_ptr<ui::Label>& DOCNameLabel() const { return DOCNameLabel_; }
    const std::shared_ptr<ui::Label>& DOCFansNumberLabel() const { return DOCFansNumberLabel_; }
    const std::shared_ptr<ui::Button>& addConcernBtn() const { return addConcernBtn_; }
    const std::shared_ptr<ui::ImageView>& tipsLineImage() const { return tipsLineImage_; }
    const std::shared_ptr<ui::Label>& collectionGroupLabel() const { return collectionGroupLabel_; }
    const std::shared_ptr<KeyedButton>& lookMoreVideoBtn() const { return lookMoreVideoBtn_; }

    // Calls the base class first, then positions every subview from the new width; heights and
    // vertical offsets are fixed.
    void setFrame(const ui::Rect& frame) override;

  private:
    // Each is created in the constructor and not replaced by the shown code, so the getters'
    // references stay valid for the view's life.
    std::shared_ptr<PlayVideoBtn> shareBtn_;
    std::shared_ptr<PlayVideoBtn> downLoadVideoBtn_;
    std::shared_ptr<PlayVideoBtn> starBtn_;
    std::shared_ptr<PlayVideoBtn> CommentBtn_;
    std::shared_ptr<ui::Label> videoDescTitleLabel_;
    std::shared_ptr<ui::ImageView> DOCAvatatImage_;
    std::shared_ptr<ui::Label> DOCNameLabel_;
    std::shared_ptr<ui::Label> DOCFansNumberLabel_;
    std::shared_ptr<ui::Button> addConcernBtn_;
    std::shared_ptr<ui::ImageView> tipsLineImage_;
    std::shared_ptr<ui::Label> collectionGroupLabel_;
    std::shared_ptr<KeyedButton> lookMoreVideoBtn_;
};
