#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/BasisViewController.h"
#include "net/RequestHelper.h"
#include "platform/core/NotificationCenter.h"
#include "platform/net/Reachability.h"
#include "platform/services/ImagePicker.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "protocol/Limits.h"
#include "video/SelectVideoSkillViewController.h"
#include "video/upload/VideoUpload.h"

namespace media {
class ExportSession;
}

// Told after an upload the server took.
class FillInVideoDelegate {
  public:
    virtual ~FillInVideoDelegate() = default;
    virtual void uploadVideoDone() = 0;
};

// "完善视频信息": a movie just recorded or picked, made into "output.mp4" and sent with a title,
// a description of at most 40 characters, a skill category and a cover (a frame of the movie, or
// a photo) by the upload engine (VideoUpload, `video::kUpload`). Presented as the root of a
// navigation controller of its own; it closes only when the server has taken the video ("code"
// 200, "上传完成"). Every other end says why (a refusal's text, "连接错误!") and keeps every
// field for another try. A text past its limit is told before anything is sent.
//
// The send waits for the export. While it runs, the upload follows the network (mobile data
// pauses it, Wi-Fi resumes it); losing the network shows "没有网络!" and leaves the transfer to
// finish or fail by itself. Its time-out counts from the send, paused or not, so an upload never
// resumed still ends and lets the form go.
//
// The picked movie (the picker's copy) lives as long as the form's work: removed once the video
// is taken, or when the form is left. A form left while its upload runs lives on until the
// upload ends; if the server did not take it, the form's fields, cover and movie are kept as the
// user's video draft, as they are when the account is signed in elsewhere. The upload list
// offers that draft back (fromDraft).
class UserFillInVideoMessageViewController : public BasisViewController,
                                             public ui::TextViewDelegate,
                                             public svc::ImagePickerControllerDelegate,
                                             public SelectVideoSkillViewControllerDelegate {
  public:
    static constexpr const char* kTitle = "完善视频信息";
    static constexpr const char* kAnalyticsName = "上传视频-填写视频信息";
    static constexpr const char* kExportName = "output.mp4";
    static constexpr size_t kMaxDescriptionUnits = protocol::limits::kVideoDescription.most;
    static constexpr const char* kNoNetwork = RequestHelper::kNoNetworkMessage;
    static constexpr const char* kNoTitle = "请填写视频名称!";
    // What the title is called where its length is refused ("视频名称60字以内!").
    static constexpr const char* kTitleName = "视频名称";
    static constexpr const char* kNoDescription = "请填写视频描述!";
    static constexpr const char* kNoCategory = "请选择视频的分类!";
    static constexpr const char* kUploaded = "上传完成";
    static constexpr const char* kExportFailed = "视频导出失败,请重新选择视频";
    // A picked file that is no movie, refused when it is picked.
    static constexpr const char* kNotAMovie = "所选文件不是视频,请重新选择视频";
    static constexpr const char* kSend = "上传";
    static constexpr const char* kSending = "上传中...";
    static constexpr const char* kCameraRefused = "无法访问相机,请到设置->Tornivo->相机检查权限";
    // What a person names on screen.
    static constexpr int kTitleFieldTag = 601;
    static constexpr int kDescriptionTag = 602;
    static constexpr double kUploadTimeoutSeconds = VideoUpload::kTimeoutSeconds;
    static constexpr double kCoverSeconds = 0.1;

    enum class ExportState { Exporting, Done, Failed };

  protected:
    UserFillInVideoMessageViewController() = default;

  public:
    ~UserFillInVideoMessageViewController() override;

    std::string className() const override { return "UserFillInVideoMessageViewController"; }
    std::string title() const override { return kTitle; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Whether a picked file is a movie the form can take: one with pictures that lasts (a still
    // picture is not one) and whose first picture can be read.
    static bool isMovie(const std::string& path);
    // Whether the signed-in user has a video draft; a form that starts from it, its movie back
    // in the picker's folder and its fields, cover and category in place (the draft is then the
    // form's); nothing without one.
    static bool hasDraft();
    static std::shared_ptr<UserFillInVideoMessageViewController> fromDraft();
    // Removes what earlier runs left: picked movies and an unfinished export (no form outlives
    // its run).
    static void removeStaleFiles();

    // The movie to send, handed over by the list (a path the picker gave).
    const std::string& localVideoPath() const { return localVideoPath_; }
    void setLocalVideoPath(std::string path) { localVideoPath_ = std::move(path); }
    std::shared_ptr<FillInVideoDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<FillInVideoDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // ---- actions
    void uploadVideoEvents();
    void pushProtocolVC();
    void fixImageEvents();
    void openFiximageBtn() { fixImageEvents(); }
    void selectVideoSkillEvents();
    void goBack() override;

    // A picture of the movie at `seconds`, turned as it is shown; none when it has no picture.
    static std::shared_ptr<ui::Image> thumbnailImageForVideo(const std::string& path,
                                                             double seconds);
    // Writes the movie as "output.mp4" in the documents folder (copied where MP4 takes its
    // streams, else re-encoded).
    void encodeToMP4(const std::string& path);
    // The export is in place: its bytes become videoData and the file goes.
    void convertFinish();
    // What the network now is, during an upload: 1 pauses it, 2 resumes it, 0 warns.
    void checkNetwork(net::NetworkStatus status);

    // SelectVideoSkillViewControllerDelegate.
    void selectSkill(const std::optional<std::string>& name, long long skillID) override;
    // The description: at most 40 UTF-16 units, the count left shown.
    bool textViewShouldChangeText(ui::TextView& textView, ui::Range range,
                                  const std::string& text) override;
    void textViewDidChange(ui::TextView& textView) override;
    // A photo for the cover.
    void imagePickerControllerDidFinishPickingMediaWithInfo(svc::ImagePickerController& picker,
                                                            const svc::PickedMedia& info) override;

    // ---- what shows and what is kept
    static std::filesystem::path mp4FilePath();
    const std::string& videoData() const { return videoData_; }
    ExportState exportState() const { return exportState_; }
    bool isUploading() const { return upload_.isRunning(); }
    // A send under way: waiting for the export, or uploading.
    bool isSending() const { return sendRequested_; }
    bool isUploadSuspended() const { return upload_.isPaused(); }
    long long skid() const { return skid_; }
    const std::shared_ptr<ui::ImageView>& videoFirstVideoImage() const {
        return videoFirstVideoImage_;
    }
    const std::shared_ptr<ui::Button>& fiximgBtn() const { return fiximgBtn_; }
    const std::shared_ptr<ui::Label>& pointLabel() const { return pointLabel_; }
    const std::shared_ptr<ui::TextField>& videoTitleTF() const { return videoTitleTF_; }
    const std::shared_ptr<ui::TextView>& videoDescTextView() const { return videoDescTextView_; }
    const std::shared_ptr<ui::Label>& wordNumberLabel() const { return wordNumberLabel_; }
    const std::shared_ptr<ui::Button>& uploadBtn() const { return uploadBtn_; }
    const std::shared_ptr<ui::View>& skillView() const { return skillView_; }
    const std::shared_ptr<ui::TextField>& skillTextField() const { return skillTextField_; }
    const std::shared_ptr<ui::Button>& backBtn() const { return backBtn_; }

  private:
    void exportEnded();
    void startUpload();
    void uploadTaken();
    // Says why a send did not go through; a form already left keeps its work as a draft.
    void sendFailed(const std::string& message);
    // The send is over, whatever its end: the button works again and nothing is observed.
    void finishUpload();
    void cancelUpload();
    // The fields, the cover and the movie as the user's draft (the movie moves there).
    void keepDraft();
    void applyDraft();
    void presentPicker(svc::ImagePickerController::SourceType source);
    void cameraRefused();

    std::string localVideoPath_;
    // A draft's fields and cover, put in place when the form loads.
    std::optional<core::Json> draftFields_;
    std::shared_ptr<ui::Image> draftCover_;
    std::string videoData_;
    ExportState exportState_ = ExportState::Exporting;
    std::weak_ptr<FillInVideoDelegate> delegate_;
    std::shared_ptr<media::ExportSession> exportSession_;

    std::shared_ptr<ui::Button> backBtn_;
    std::shared_ptr<ui::ImageView> videoFirstVideoImage_;
    std::shared_ptr<ui::Button> fiximgBtn_;
    std::shared_ptr<ui::Label> pointLabel_;
    std::shared_ptr<ui::Button> protocolBtn_;
    std::shared_ptr<ui::TextField> videoTitleTF_;
    std::shared_ptr<ui::TextView> videoDescTextView_;
    std::shared_ptr<ui::Label> wordNumberLabel_;
    std::shared_ptr<ui::Button> uploadBtn_;
    std::shared_ptr<ui::View> skillView_;
    std::shared_ptr<ui::TextField> skillTextField_;
    long long skid_ = 0;

    // The send: asked for (waiting for the export), running or paused.
    bool sendRequested_ = false;
    VideoUpload upload_;
    // The form was left while its upload ran; the upload's completion holds it until the end.
    bool left_ = false;
    std::string uploadCover_;  // the cover's PNG as it was when the send began
    core::ObserverToken netWork_;
    core::ObserverToken forcedSignOut_;
};
