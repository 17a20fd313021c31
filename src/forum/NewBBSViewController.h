#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/BasisViewController.h"
#include "forum/SelectTagsViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/services/ImagePicker.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "protocol/Limits.h"

// A new forum post: a title of at most 25 units, a body of 10 to 400 units with pictures placed
// between the words (a picture counts as one unit; units are UTF-16, as the platform counts
// text), and one or two skill tags from the tag picker. Publishing sends everything in one
// multipart upload (`article::kPublish`, the pictures as "artPics[]"), tells the forum lists to
// refresh and closes the screen; a failed upload keeps everything for another try. When the
// account is signed in elsewhere the screen goes, and what it holds is kept as the user's post
// draft, which the composer opened next by that user starts from.
class NewBBSViewController : public BasisViewController,
                             public ui::TextViewDelegate,
                             public NewBBSSelectTagsDelegate,
                             public svc::ImagePickerControllerDelegate {
  public:
    static constexpr const char* kTitle = "发表话题";
    static constexpr size_t kMaxTitleUnits = protocol::limits::kPostTitle.most;
    static constexpr size_t kMinBodyUnits = protocol::limits::kPostBodyLeast;
    static constexpr size_t kMaxBodyUnits = protocol::limits::kPostBody.most;
    static constexpr const char* kNoTitle = "请选择标题!";
    static constexpr const char* kNoTags = "请选择分类!";
    // The tag buttons' title while no tag is chosen.
    static constexpr const char* kChooseTags = "#选择分类#";
    static constexpr const char* kNoCamera = "无法访问相机,请到设置->Tornivo->相机检查权限";
    static constexpr double kToolbarHeight = 50;
    // "内容10-400字!": what a body shorter or longer than the server takes is told.
    static std::string bodyLengthMessage();

  protected:
    NewBBSViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = "NewBBSViewController";
    std::string className() const override { return kClassName; }
    std::string title() const override { return kTitle; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The length guards and the cuts.
    bool textViewShouldChangeText(ui::TextView& textView, ui::Range range,
                                  const std::string& text) override;
    void textViewDidChange(ui::TextView& textView) override;
    void textViewDidBeginEditing(ui::TextView& textView) override;
    void textViewDidEndEditing(ui::TextView& textView) override;

    // The keyboard and the toolbars that ride on it.
    void willKBShow(double keyboardHeight);
    void willHideKB();
    void didChengeTextView(ui::TextView& textView);
    void didEndChengeTextView(ui::TextView& textView);

    // Tags.
    void clickSelectTags();
    void selectTags(const std::vector<std::string>& names,
                    const std::vector<long long>& tagsId) override;

    // Pictures: the action sheet, the picker, and placing a picture at the caret under its name.
    void openPhontoEvents();
    void actionSheetDidDismissWithButtonIndex(int index);
    void imagePickerControllerDidFinishPickingMediaWithInfo(svc::ImagePickerController& picker,
                                                            const svc::PickedMedia& info) override;
    void setAttributeStringWithImage(const std::shared_ptr<ui::Image>& image,
                                     const std::string& replaceName);
    void atWhoEvents() {}

    // Publishing.
    void userClickPushlied();
    // The one-line width of the text in the system font of 18.
    static double loadUseroutPuttextLength(const std::string& text);

    const std::shared_ptr<ui::TextView>& titleBBSTextView() const { return titleBBSTextView_; }
    const std::shared_ptr<ui::Label>& titleBBSTipsLabel() const { return titleBBSTipsLabel_; }
    const std::shared_ptr<ui::TextView>& descBBSTextView() const { return descBBSTextView_; }
    const std::shared_ptr<ui::Label>& deesBBSTipsLabel() const { return deesBBSTipsLabel_; }
    const std::shared_ptr<ui::Button>& pushliedBtn() const { return pushliedBtn_; }
    const std::shared_ptr<ui::View>& titlePopView() const { return titlePopView_; }
    const std::shared_ptr<ui::View>& descToolView() const { return descToolView_; }
    const std::shared_ptr<ui::Button>& selectTagsBtnForTitle() const { return tagsForTitle_; }
    const std::shared_ptr<ui::Button>& selectTagsBtnForDesc() const { return tagsForDesc_; }
    const std::shared_ptr<ui::Button>& openPhontoBtn() const { return openPhontoBtn_; }
    double viewHeight() const { return viewHeight_; }
    double bbsTitleViewHeight() const { return bbsTitleViewHeight_; }
    double lineViewHegiht() const { return lineViewHegiht_; }
    double buttomViewHeight() const { return buttomViewHeight_; }
    double kbHeight() const { return kbHeight_; }
    const std::vector<std::string>& tagNameArray() const { return tagNameArray_; }
    const std::vector<long long>& tagIDArray() const { return tagIDArray_; }
    const std::string& tagsNameString() const { return tagsNameString_; }
    size_t imgTags() const { return imgTags_; }
    const std::vector<std::string>& imgTagsArray() const { return imgTagsArray_; }
    const std::vector<std::shared_ptr<ui::Image>>& photos() const { return photos_; }

  private:
    // The title, the body with its pictures and the tags, as the user's draft; nothing when
    // nothing was entered.
    void keepDraft();
    // Starts from the user's draft, if there is one; it is the composer's from then on.
    void restoreDraft();
    std::shared_ptr<ui::View> makeToolbar(std::shared_ptr<ui::Button>& tagsButton);
    void layoutFields();
    void moveToolbar(const std::shared_ptr<ui::View>& toolbar, bool up);
    void showTags(ui::Button& button);
    void presentPicker(svc::ImagePickerController::SourceType source);

    std::shared_ptr<ui::TextView> titleBBSTextView_;
    std::shared_ptr<ui::Label> titleBBSTipsLabel_;
    std::shared_ptr<ui::TextView> descBBSTextView_;
    std::shared_ptr<ui::Label> deesBBSTipsLabel_;
    std::shared_ptr<ui::View> lineView_;
    std::shared_ptr<ui::Button> pushliedBtn_;
    std::shared_ptr<ui::View> titlePopView_;
    std::shared_ptr<ui::Button> tagsForTitle_;
    std::shared_ptr<ui::View> descToolView_;
    std::shared_ptr<ui::Button> tagsForDesc_;
    std::shared_ptr<ui::Button> atBtn_;
    std::shared_ptr<ui::Button> openPhontoBtn_;

    double viewHeight_ = 0;
    double bbsTitleViewHeight_ = 40;
    double lineViewHegiht_ = 0;
    double buttomViewHeight_ = 10;
    double kbHeight_ = 0;
    std::vector<std::string> tagNameArray_;
    std::vector<long long> tagIDArray_;
    std::string tagsNameString_;
    size_t imgTags_ = 0;
    std::vector<std::string> imgTagsArray_;
    std::vector<std::shared_ptr<ui::Image>> photos_;

    core::ObserverToken keyboardShows_;
    core::ObserverToken keyboardHides_;
    core::ObserverToken forcedSignOut_;
};
