#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace svc {

// Whether the device has a camera, and whether the app may use it. A Linux machine has none:
// the camera exists only where the setting "camera.available" is "yes" or a test says so.
class Camera {
  public:
    // The platform's authorisation states; only Restricted and Denied keep the camera shut.
    enum class Authorization { NotDetermined, Restricted, Denied, Authorized };

    static Camera& shared();

    bool isAvailable() const;
    void setAvailable(bool available) { available_ = available; }
    Authorization authorizationStatus() const { return authorization_; }
    void setAuthorizationStatus(Authorization status) { authorization_ = status; }

    void reset();

  private:
    Camera() = default;
    std::optional<bool> available_;
    Authorization authorization_ = Authorization::NotDetermined;
};

class ImagePickerController;

// What a picker hands over: a picture, or a movie copied into the app's temporary folder.
struct PickedMedia {
    static constexpr const char* kImage = "public.image";
    static constexpr const char* kMovie = "public.movie";

    std::string mediaType;
    std::shared_ptr<ui::Image> originalImage;
    // With editing allowed: the picture as the person accepted it (here uncropped).
    std::shared_ptr<ui::Image> editedImage;
    // A movie's file; the app may delete it once it is done with it.
    std::filesystem::path mediaURL;
};

// The picker's delegate. Held weakly. Without one, or by default, a pick or a cancel dismisses
// the picker.
class ImagePickerControllerDelegate {
  public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController& picker,
                                                                    const PickedMedia& info);
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker);
};

// The system's photo picker and camera, standing in as a screen that the app presents modally.
// Nothing can be chosen on it by touch: a person answers it with the driver's `pick FILE`
// (pickFile below), which hands the delegate a PNG or JPEG picture or, for a picker of movies, a
// copy of the file. Its "取消" button cancels.
class ImagePickerController : public ui::ViewController {
  public:
    enum class SourceType { PhotoLibrary, Camera, SavedPhotosAlbum };

  protected:
    ImagePickerController() = default;

  public:
    std::string className() const override { return "ImagePickerController"; }

    // The photo library always; the camera only where Camera says one exists.
    static bool isSourceTypeAvailable(SourceType source);

    SourceType sourceType() const { return source_; }
    void setSourceType(SourceType source) { source_ = source; }
    // PickedMedia::kImage and/or kMovie; pictures only by default.
    const std::vector<std::string>& mediaTypes() const { return mediaTypes_; }
    void setMediaTypes(std::vector<std::string> types) { mediaTypes_ = std::move(types); }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
    // The tint of its bar, kept for the screens that set it.
    const std::optional<ui::Color>& barTintColor() const { return tint_; }
    void setBarTintColor(std::optional<ui::Color> color) { tint_ = color; }

    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Answers the picker a person sees with `file`; an empty optional when it was handed over,
    // else why not ("no picker is open", "... is not a PNG or JPEG picture").
    static std::optional<std::string> pickFile(const std::filesystem::path& file);
    // The same for this picker.
    std::optional<std::string> pick(const std::filesystem::path& file);
    // The "取消" button.
    void cancel();
    // "取消" is the way back from the picker.
    std::shared_ptr<ui::View> backControl() const override { return cancel_; }

    // Where picked movies are copied.
    static std::filesystem::path temporaryDirectory();

    void loadView() override;
    std::string title() const override;

  private:
    bool accepts(const char* type) const;

    SourceType source_ = SourceType::PhotoLibrary;
    std::vector<std::string> mediaTypes_{PickedMedia::kImage};
    bool allowsEditing_ = false;
    std::optional<ui::Color> tint_;
    std::weak_ptr<ImagePickerControllerDelegate> delegate_;
    std::shared_ptr<ui::Label> hint_;
    std::shared_ptr<ui::Button> cancel_;
};

}  // namespace svc
