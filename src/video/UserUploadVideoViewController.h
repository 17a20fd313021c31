#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/BasisViewController.h"
#include "base/PagedListView.h"
#include "base/ScreenNavigation.h"
#include "platform/services/ImagePicker.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "video/UserFillInVideoMessageViewController.h"
#include "video/UserUploadVideoTableCell.h"

// A user's uploaded videos. Given another user's id (setUid) it is "他的视频", read-only; without
// one it is the signed-in user's own "上传视频", whose rows can be deleted and whose upload button
// records or picks a movie and hands it to the upload form. A picked file that is no movie is
// refused at once, the picker left open for another; a video draft (an upload the server never
// took) is offered back on the upload sheet.
class UserUploadVideoViewController : public BasisViewController,
                                      public svc::ImagePickerControllerDelegate,
                                      public FillInVideoDelegate {
  public:
    static constexpr const char* kOwnTitle = "上传视频";
    static constexpr const char* kOtherTitle = "他的视频";
    static constexpr const char* kAnalyticsName = "上传视频列表";
    static constexpr const char* kUploadIcon = "uploadVideoIcon";
    static constexpr const char* kCameraRefused = "无法访问相机,请到设置->Tornivo->相机检查权限";
    // The upload sheet's buttons; ResumeDraft only while the user has a video draft.
    enum class SheetButton { RecordMovie, LocalMovie, ResumeDraft, Cancel };
    static constexpr const char* kResumeDraft = "继续未完成的上传";

  protected:
    UserUploadVideoViewController() = default;

  public:
    using Base = BasisViewController;
    static constexpr const char* kClassName = ScreenNavigation::kUploadedVideos;
    std::string className() const override { return kClassName; }
    std::string title() const override;

    void viewDidLoad() override;

    const std::string& uid() const { return uid_; }
    void setUid(std::string uid) { uid_ = std::move(uid); }
    const std::string& movFilePath() const { return movFilePath_; }

    // One page of the list (`video::kUserVideos`): page 0 replaces it, later pages add to it.
    void requestData(std::int64_t page);
    // The pull-down and pull-up controls (nothing attaches them: the list shows page 0).
    void addTableRefresh();
    void userClickEditEvents();
    void userClickUplodeVideoEvents();
    void actionSheetDidDismissWithButtonIndex(SheetButton button);

    // FillInVideoDelegate: an upload has finished.
    void uploadVideoDone() override;

    void imagePickerControllerDidFinishPickingMediaWithInfo(svc::ImagePickerController& picker,
                                                            const svc::PickedMedia& info) override;

    const std::shared_ptr<ui::TableView>& uploadTable() const { return uploadTable_; }
    const std::vector<UserUploadVideoModel>& tableDataSoureArray() const { return rows_.records(); }
    std::int64_t pageCount() const { return rows_.pageCount(); }
    const std::shared_ptr<ui::Button>& uploadBtn() const { return uploadBtn_; }
    const std::shared_ptr<ui::Button>& editBtn() const { return editBtn_; }

  private:
    bool isOwnList() const;
    void presentForm(const std::shared_ptr<UserFillInVideoMessageViewController>& form);
    // Deletes the video `vId` on the server; its row goes when the server agrees, wherever it
    // stands by then.
    void deleteVideo(const std::string& vId);

    std::string uid_;
    std::string movFilePath_;
    std::shared_ptr<ui::TableView> uploadTable_;
    std::shared_ptr<ui::Button> uploadBtn_;
    std::shared_ptr<ui::Button> editBtn_;
    // Found by "vId".
    PagedTable<UserUploadVideoModel, std::int64_t> rows_{
        {}, [](const UserUploadVideoModel& video) { return video.vId; }};
};
