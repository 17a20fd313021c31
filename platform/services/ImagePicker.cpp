/*
 * Stands in for the platform's image picker and camera: a picker screen that nobody can use by
 * touch, answered from the terminal by a file path through pickFile. pickFile finds the picker on
 * top of the screen stack and hands the path to pick. pick decodes the file as a picture when
 * pictures are accepted, and otherwise copies it into the temporary folder as a movie. It then
 * hands a PickedMedia to the weakly held delegate, or to a default delegate that dismisses the
 * picker. Camera holds whether a camera exists: a value set in code wins over the
 * "camera.available" setting.
 */
#include "platform/services/ImagePicker.h"

#include <algorithm>
#include <system_error>

#include "platform/core/Paths.h"
#include "platform/core/ServiceSlot.h"
#include "platform/core/Settings.h"
#include "platform/core/Weak.h"
#include "platform/services/Output.h"
#include "platform/ui/Application.h"

namespace svc {

namespace {

constexpr const char* kCancelTitle = "取消";

// Its pixels, and the photo's own size when it came reduced.
std::string sizeText(const ui::Image::Photo& photo) {
    const auto size = [](auto width, auto height) {
        return std::to_string(width) + "x" + std::to_string(height);
    };
    // The size shown first is the decoded pixel size. The photo's own size is added when the
    // widths differ, so 1024x768 decoded from a 4032x3024 photo gives "1024x768, reduced from
    // 4032x3024".
    std::string text = size(photo.image->pixelWidth(), photo.image->pixelHeight());
    if (static_cast<std::uint32_t>(photo.image->pixelWidth()) != photo.ownSize.width) {
        text += ", reduced from " + size(photo.ownSize.width, photo.ownSize.height);
    }
    return text;
}

// A name in the temporary folder that nothing uses yet, keeping the file's extension.
std::filesystem::path freshCopyName(const std::filesystem::path& file) {
    const auto folder = ImagePickerController::temporaryDirectory();
    // A file with an empty stem is named "movie". For example, "clip.mp4" becomes tmp/clip-1.mp4,
    // or clip-2.mp4 when that name is taken.
    const std::string stem = file.stem().string().empty() ? "movie" : file.stem().string();
    for (int n = 1;; ++n) {
        auto candidate = folder / (stem + "-" + std::to_string(n) + file.extension().string());
        std::error_code error;
        // A name whose existence check fails is treated as taken, so the loop moves on to the next
        // number.
        if (!std::filesystem::exists(candidate, error) && !error) {
            return candidate;
        }
    }
}

}  // namespace

Camera& Camera::shared() {
    // Made once, on first use, in the service slot named "Camera". The constructor is private, so
    // this is the only way to get one.
    return core::serviceSlot<Camera>.get("Camera",
                                         [] { return std::shared_ptr<Camera>(new Camera); });
}

bool Camera::isAvailable() const {
    // A value given through setAvailable overrides the setting until reset clears it.
    if (available_) {
        return *available_;
    }
    const std::string setting = core::Settings::shared().get("camera.available");
    // Only these three exact spellings count as a camera. An unset or any other value means none.
    return setting == "yes" || setting == "1" || setting == "true";
}

void Camera::reset() {
    // After reset the setting decides availability again, and authorisation goes back to not
    // determined.
    available_.reset();
    authorization_ = Authorization::NotDetermined;
}

void ImagePickerControllerDelegate::imagePickerControllerDidFinishPickingMediaWithInfo(
    ImagePickerController& picker, const PickedMedia&) {
    // The default for both delegate calls is an animated dismissal of the picker.
    picker.dismissViewController(true);
}

void ImagePickerControllerDelegate::imagePickerControllerDidCancel(ImagePickerController& picker) {
    picker.dismissViewController(true);
}

bool ImagePickerController::isSourceTypeAvailable(SourceType source) {
    // Every source except the camera is always available.
    return source != SourceType::Camera || Camera::shared().isAvailable();
}

std::filesystem::path ImagePickerController::temporaryDirectory() {
    return core::Paths::home() / "tmp";
}

std::string ImagePickerController::title() const {
    if (source_ == SourceType::Camera) {
        return "相机";
    }
    // A picker that accepts both pictures and movies takes the picture title.
    return accepts(PickedMedia::kImage) ? "照片" : "视频";
}

bool ImagePickerController::accepts(const char* type) const {
    // Needs an exact string match with one of the entries in mediaTypes_.
    return std::find(mediaTypes_.begin(), mediaTypes_.end(), type) != mediaTypes_.end();
}

void ImagePickerController::loadView() {
    ui::ViewController::loadView();
    const auto width = ui::Screen::size().width;
    view()->setBackgroundColor(ui::Color::white());

    // The heading spans the full screen width, 44 points high, just below the top 20 points.
    auto heading = ui::make<ui::Label>(ui::Rect{0, 20, width, 44}, title());
    heading->setTextAlignment(ui::TextAlignment::Center);
    heading->setFont(ui::Font::boldSystem(17));
    view()->addSubview(heading);

    // Placed 70 points in from the right edge and 60 points wide, on the same row as the heading.
    cancel_ = ui::make<ui::Button>(ui::Rect{width - 70, 20, 60, 44});
    cancel_->setTitle(kCancelTitle);
    // Uses the bar tint when one was set, otherwise black.
    cancel_->setTitleColor(tint_.value_or(ui::Color::black()));
    cancel_->addTarget(weak_from_this(), ui::ControlEvent::TouchUpInside,
                       core::weakCallback(this, &ImagePickerController::cancel));
    view()->addSubview(cancel_);

    // What a person at the terminal does here.
    hint_ = ui::make<ui::Label>(ui::Rect{20, 120, width - 40, 24}, "pick FILE");
    hint_->setTextAlignment(ui::TextAlignment::Center);
    hint_->setTextColor(ui::Color::gray());
    view()->addSubview(hint_);
}

void ImagePickerController::cancel() {
    print("image picker: cancelled");
    // With no delegate, or one already gone, the default delegate dismisses the picker.
    if (auto delegate = this->delegate()) {
        delegate->imagePickerControllerDidCancel(*this);
    } else {
        ImagePickerControllerDelegate{}.imagePickerControllerDidCancel(*this);
    }
}

std::optional<std::string> ImagePickerController::pickFile(const std::filesystem::path& file) {
    auto top = ui::Application::shared().topViewController();
    auto picker = std::dynamic_pointer_cast<ImagePickerController>(top);
    // A picker that is already on its way out cannot take a pick. The caller gets a reason
    // instead.
    if (!picker || picker->isBeingDismissed()) {
        return "no picker is open";
    }
    return picker->pick(file);
}

std::optional<std::string> ImagePickerController::pick(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return "cannot read " + file.string();
    }
    PickedMedia info;
    // Stays Unsupported when pictures are not accepted. That chooses the "not a PNG or JPEG"
    // message below.
    auto refusal = ui::codec::Refusal::Unsupported;
    if (accepts(PickedMedia::kImage)) {
        const auto photo = ui::Image::photoFromFile(file);
        refusal = photo.refusal;
        if (const auto& image = photo.image) {
            info.mediaType = PickedMedia::kImage;
            info.originalImage = image;
            // The edited picture is the same image object as the original, with no cropping.
            if (allowsEditing_) {
                info.editedImage = image;
            }
            print("image picker: picked " + file.filename().string() + " (" + sizeText(photo) +
                  ")");
        }
    }
    // Reached only when no picture came out. A picker that accepts both therefore treats an
    // undecodable file as a movie.
    if (info.mediaType.empty() && accepts(PickedMedia::kMovie)) {
        // An empty file, or one whose size cannot be read, is refused before anything is copied.
        if (std::filesystem::file_size(file, error) == 0 || error) {
            return file.string() + " is empty";
        }
        std::filesystem::create_directories(temporaryDirectory(), error);
        const auto copy = freshCopyName(file);
        // The error from creating the folder, as well as from the copy, refuses the pick.
        if (error || !std::filesystem::copy_file(file, copy, error) || error) {
            return "cannot copy " + file.string();
        }
        info.mediaType = PickedMedia::kMovie;
        info.mediaURL = copy;
        print("image picker: picked the movie " + file.filename().string());
    }
    if (info.mediaType.empty()) {
        // The message follows the decoder's refusal when the file was tried as a picture.
        switch (refusal) {
            case ui::codec::Refusal::TooLarge:
                return file.string() + " is a picture too large to read";
            case ui::codec::Refusal::Damaged:
                return file.string() + " is a damaged picture";
            default:
                return file.string() + " is not a PNG or JPEG picture";
        }
    }
    // The delegate usually dismisses the picker; keep it alive through the call.
    auto self = std::static_pointer_cast<ImagePickerController>(shared_from_this());
    if (auto delegate = this->delegate()) {
        delegate->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
    } else {
        ImagePickerControllerDelegate{}.imagePickerControllerDidFinishPickingMediaWithInfo(*this,
                                                                                           info);
    }
    // An empty result means the media was handed to the delegate.
    return std::nullopt;
}

}  // namespace svc
