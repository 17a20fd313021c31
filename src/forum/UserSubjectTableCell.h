#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "forum/ExchangeModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"

namespace ui {
class GestureRecognizer;
}

// The one post row of the application (the forum's lists and the personal centre's): the
// author's avatar, name and the post's age, the view count, the skill tags, title and summary,
// up to four thumbnails and the star, comment and follow buttons, whose actions belong to the
// screen that shows the list. Its height depends on the post alone (calcCellHeight), so a list
// sizes every row before any cell exists.
class UserSubjectTableCell : public ui::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "BBSTableCellForBBSID";
    // The thumbnails' view tags, left to right.
    static constexpr int kFirstThumbnailTag = 10001;
    // The thumbnail row and the gap above the buttons as the row is built.
    static constexpr double kThumbnailRowHeight = 83;
    static constexpr double kButtonGapWithPictures = 10;
    static constexpr double kButtonGapWithoutPictures = 4.5;

  protected:
    explicit UserSubjectTableCell(std::string reuseIdentifier = kReuseIdentifier);
    void didMake() override;

  public:
    // A cell as the list screens make one when the table has none to reuse.
    static std::shared_ptr<UserSubjectTableCell> cell(
        const std::string& reuseIdentifier = kReuseIdentifier);

    // Fills the row from a post; the cell keeps its own copy. Everything shown is replaced, so a
    // reused cell shows nothing of its last post.
    void parseData(const ExchangeModel& post);
    // The row's height: t + min(s, 57.5) + 216.5 with pictures, + 131.5 without (t the title's
    // height in bold 17, s the summary's in 16).
    static double calcCellHeight(const ExchangeModel& post);
    // A count button of the row (views, stars, comments, follow): its picture, the picture when
    // selected ("" for none) and its name. The detail's header shows the same buttons.
    static std::shared_ptr<ui::Button> rowButton(const std::string& image,
                                                 const std::string& selectedImage,
                                                 const std::string& name);
    // The height of the text in the font, wrapped at the screen's width less 30.
    static double loadUseroutPuttextLength(const std::string& text, const ui::Font& font);

    // The list's owner when it is a given user's list; empty in the forum. While it is set, the
    // fill leaves the star and follow buttons' selected state to the hosting screen.
    const std::string& userId() const { return userId_; }
    void setUserId(std::string userId) { userId_ = std::move(userId); }
    // The screen showing the list: it opens user centres and the picture viewer. Not owned.
    std::shared_ptr<ui::ViewController> rootViewController() const { return root_.lock(); }
    void setRootViewController(const std::shared_ptr<ui::ViewController>& root) { root_ = root; }

    // Taps on the name and the avatar open the author's centre.
    void namePushUC();
    void avatarPushUC();
    // Taps on the thumbnails open the picture viewer on the tapped one.
    void lookBig1(ui::GestureRecognizer& recognizer) { presentBigImage(recognizer); }
    void lookBig2(ui::GestureRecognizer& recognizer) { presentBigImage(recognizer); }
    void lookBig3(ui::GestureRecognizer& recognizer) { presentBigImage(recognizer); }
    void lookBig4(ui::GestureRecognizer& recognizer) { presentBigImage(recognizer); }
    void presentBigImage(ui::GestureRecognizer& recognizer);

    const std::shared_ptr<ui::ImageView>& userAvatarImage() const { return userAvatarImage_; }
    const std::shared_ptr<ui::Label>& userNameLabel() const { return userNameLabel_; }
    const std::shared_ptr<ui::Label>& releaseForTime() const { return releaseForTime_; }
    const std::shared_ptr<ui::Button>& watchNumberBtn() const { return watchNumberBtn_; }
    const std::shared_ptr<ui::Label>& bbsTags() const { return bbsTags_; }
    const std::shared_ptr<ui::Label>& bbsTitleLabel() const { return bbsTitleLabel_; }
    const std::shared_ptr<ui::Label>& bbsDescLabel() const { return bbsDescLabel_; }
    const std::array<std::shared_ptr<ui::ImageView>, 4>& bbsImgs() const { return bbsImgs_; }
    const std::shared_ptr<ui::Button>& bbsStarBtn() const { return bbsStarBtn_; }
    const std::shared_ptr<ui::Button>& bbsCommentBtn() const { return bbsCommentBtn_; }
    const std::shared_ptr<ui::Button>& bbsConcernBtn() const { return bbsConcernBtn_; }
    // The thumbnail row's height and the gap between it and the buttons.
    double bbsImageHeight() const { return bbsImageHeight_; }
    double btnMarinPhoto() const { return btnMarinPhoto_; }
    const std::shared_ptr<ExchangeModel>& receiveModel() const { return receiveModel_; }
    // The pictures' addresses, in the thumbnails' order.
    const std::vector<std::string>& imgU() const { return imgU_; }

  private:
    void fill();
    void layoutRow(double titleHeight, double summaryHeight);

    std::string userId_;
    std::weak_ptr<ui::ViewController> root_;

    std::shared_ptr<ui::ImageView> userAvatarImage_;
    std::shared_ptr<ui::Label> userNameLabel_;
    std::shared_ptr<ui::Label> releaseForTime_;
    std::shared_ptr<ui::Button> watchNumberBtn_;
    std::shared_ptr<ui::Label> bbsTags_;
    std::shared_ptr<ui::Label> bbsTitleLabel_;
    std::shared_ptr<ui::Label> bbsDescLabel_;
    std::array<std::shared_ptr<ui::ImageView>, 4> bbsImgs_;
    std::shared_ptr<ui::Button> bbsStarBtn_;
    std::shared_ptr<ui::Button> bbsCommentBtn_;
    std::shared_ptr<ui::Button> bbsConcernBtn_;
    std::shared_ptr<ui::View> separator_;
    double bbsImageHeight_ = kThumbnailRowHeight;
    double btnMarinPhoto_ = kButtonGapWithPictures;

    std::shared_ptr<ExchangeModel> receiveModel_;
    std::vector<std::string> imgU_;
};
