// The photo picker and camera stand-in, answered by `pick FILE`, and the photo album.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Settings.h"
#include "platform/driver/Driver.h"
#include "platform/services/ImagePicker.h"
#include "platform/services/Output.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "support/Harness.h"
#include "support/PngByHand.h"
#include "support/TempHome.h"

namespace {

using svc::Camera;
using svc::ImagePickerController;
using svc::PickedMedia;
using testing::ElementsAre;
using testing::HasSubstr;

// Keeps each picked result and counts cancels, and dismisses the picker in both callbacks, so
// tests can check that nothing stays presented afterwards.
class Recorder : public svc::ImagePickerControllerDelegate {
  public:
    std::vector<PickedMedia> picked;
    int cancels = 0;
    void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController& picker,
                                                            const PickedMedia& info) override {
        picked.push_back(info);
        picker.dismissViewController(true);
    }
    void imagePickerControllerDidCancel(ImagePickerController& picker) override {
        ++cancels;
        picker.dismissViewController(true);
    }
};

class ImagePickerTest : public testing_support::HarnessTest {
  protected:
    ImagePickerTest() {
        // Routes every printed line into printed, so tests can compare the exact messages.
        svc::setOutput([this](const std::string& line) { printed.push_back(line); });
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        const auto bytes = picture->pngData();
        // Writes the 8 by 6 test picture as a PNG, and a text file that is not a movie, so
        // pickFile has real files to read.
        std::ofstream(photo, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::ofstream(movie, std::ios::binary) << "not really a movie, but a file";
    }

    // Presents a picker for the given media types with the recorder as its delegate. Half a second
    // of simulated time lets the animated presentation finish before anything is picked.
    std::shared_ptr<ImagePickerController> present(std::vector<std::string> types = {
                                                       PickedMedia::kImage}) {
        auto picker = ui::make<ImagePickerController>();
        picker->setMediaTypes(std::move(types));
        picker->setDelegate(recorder);
        EXPECT_TRUE(screen->presentViewController(picker, true));
        harness.runFor(0.5);
        return picker;
    }

    std::vector<std::string> printed;
    testing_support::TempDir files;
    std::filesystem::path photo = files.path() / "photo.png";
    std::filesystem::path movie = files.path() / "lathe.mp4";
    std::shared_ptr<ui::Image> picture = ui::Image::filled({8, 6}, ui::Color::rgb(10, 120, 200));
    std::shared_ptr<ui::Window> window = ui::make<ui::Window>();
    std::shared_ptr<ui::ViewController> screen = ui::make<ui::ViewController>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(ImagePickerTest, TheCameraExistsOnlyWhereOneIsSaidToBe) {
    using PickerSource = ImagePickerController::SourceType;
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(PickerSource::PhotoLibrary));
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(PickerSource::Camera));
    core::Settings::shared().set("camera.available", "yes");
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(PickerSource::Camera));
    Camera::shared().setAvailable(false);
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(PickerSource::Camera));
    EXPECT_EQ(Camera::shared().authorizationStatus(), Camera::Authorization::NotDetermined);
}

TEST_F(ImagePickerTest, APickedPhotoReachesTheDelegate) {
    // pickFile answers nullopt on success and a message otherwise, even when no picker is open.
    EXPECT_EQ(ImagePickerController::pickFile(photo), "no picker is open");
    auto picker = present();
    // Turning editing on still makes the edited image the same object as the original, as checked
    // below.
    picker->setAllowsEditing(true);
    EXPECT_EQ(ImagePickerController::pickFile(files.path() / "none.png"),
              "cannot read " + (files.path() / "none.png").string());
    // Neither a missing file nor a non-picture reaches the delegate, as the next line confirms.
    EXPECT_EQ(ImagePickerController::pickFile(movie),
              movie.string() + " is not a PNG or JPEG picture");
    EXPECT_TRUE(recorder->picked.empty());

    EXPECT_EQ(ImagePickerController::pickFile(photo), std::nullopt);
    ASSERT_EQ(recorder->picked.size(), 1u);
    const auto& info = recorder->picked[0];
    EXPECT_EQ(info.mediaType, PickedMedia::kImage);
    ASSERT_TRUE(info.originalImage);
    EXPECT_EQ(info.originalImage->pixels(), picture->pixels());
    EXPECT_EQ(info.editedImage, info.originalImage);
    EXPECT_THAT(printed, ElementsAre("image picker: picked photo.png (8x6)"));
    harness.runFor(0.5);
    // The recorder dismissed the picker with animation, so the check waits half a second first.
    EXPECT_FALSE(screen->presentedViewController());
}

// A phone's 108-megapixel photo is taken, reduced to what the app can hold; one that cannot be
// read so is refused as too large, not as something other than a picture.
TEST_F(ImagePickerTest, APhotoOverTheDecodingBudgetComesReducedOrIsCalledTooLarge) {
    const auto write = [this](const std::string& name, const testing_support::Bytes& bytes) {
        const auto path = files.path() / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    };
    // A 12000 by 9000 black PNG is decoded reduced rather than refused.
    const auto large = write("large.png", testing_support::blackPng(12000, 9000));
    const auto interlaced =
        write("interlaced.png", testing_support::pngFile({12000, 9000, 8, 6, {0}, 1}));
    present();
    // The interlaced file of the same size cannot be read reduced, so it is refused as too large.
    EXPECT_EQ(ImagePickerController::pickFile(interlaced),
              interlaced.string() + " is a picture too large to read");
    EXPECT_EQ(ImagePickerController::pickFile(large), std::nullopt);
    ASSERT_EQ(recorder->picked.size(), 1u);
    const auto& image = recorder->picked[0].originalImage;
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 4729);
    // Both sides shrink by about 2.54, keeping the 4:3 shape of 12000 by 9000.
    EXPECT_EQ(image->pixelHeight(), 3547);
    EXPECT_THAT(printed,
                ElementsAre("image picker: picked large.png (4729x3547, reduced from 12000x9000)"));
}

TEST_F(ImagePickerTest, AMovieIsHandedOverAsACopy) {
    // Presents a picker for movies only.
    present({PickedMedia::kMovie});
    EXPECT_EQ(ImagePickerController::pickFile(movie), std::nullopt);
    ASSERT_EQ(recorder->picked.size(), 1u);
    const auto& info = recorder->picked[0];
    EXPECT_EQ(info.mediaType, PickedMedia::kMovie);
    EXPECT_FALSE(info.originalImage);
    // The delegate gets a copy in the picker's temporary folder that keeps the .mp4 extension,
    // while the picked file itself stays in place.
    EXPECT_EQ(info.mediaURL.parent_path(), ImagePickerController::temporaryDirectory());
    EXPECT_EQ(info.mediaURL.extension(), ".mp4");
    EXPECT_TRUE(std::filesystem::exists(movie));  // the person's own file stays theirs
    // Deletes the copy so it does not linger in the temporary folder.
    std::filesystem::remove(info.mediaURL);
}

TEST_F(ImagePickerTest, APersonPicksOrCancelsThroughTheDriver) {
    driver::Driver person;
    auto picker = present();
    // The open picker shows its title and the hint for the pick command.
    EXPECT_TRUE(person.expect("label \"照片\""));
    EXPECT_TRUE(person.expect("label \"pick FILE\""));
    // The path is quoted, and the pick completes through the delegate, which dismisses the picker.
    ASSERT_TRUE(person.execute("pick \"" + photo.string() + "\""));
    EXPECT_EQ(recorder->picked.size(), 1u);
    EXPECT_FALSE(screen->presentedViewController());
    const auto refused = person.execute("pick " + photo.string());
    // Through the driver, the same refusal comes back prefixed with the command name.
    EXPECT_EQ(refused.message, "pick: no picker is open");

    // "取消" is the way back, by a tap or by `back`.
    for (const char* command : {"tap 取消", "back"}) {
        SCOPED_TRACE(command);
        present();
        recorder->cancels = 0;
        ASSERT_TRUE(person.execute(command));
        EXPECT_EQ(recorder->cancels, 1);
        EXPECT_FALSE(screen->presentedViewController());
    }
}

TEST_F(ImagePickerTest, TheAlbumKeepsWhatIsSavedOrSaysWhyNot) {
    auto& album = svc::PhotoAlbum::shared();
    std::vector<std::optional<std::string>> answers;
    auto record = [&answers](const std::optional<std::string>& error) { answers.push_back(error); };
    // Three saves: one that succeeds, one of a picture that does not exist, and one after a
    // failure is set.
    album.saveImage(picture, record);
    album.saveImage(ui::Image::named("no such picture"), record);
    album.setFailure("No permission to the photos.");
    album.saveImage(picture, record);
    // Nothing is answered inside the calls; the answers arrive only when the main loop runs.
    EXPECT_TRUE(answers.empty());  // answered on the main loop
    harness.runFor(0.1);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0], std::nullopt);
    EXPECT_TRUE(answers[1]);
    EXPECT_EQ(answers[2], "No permission to the photos.");
    // Only the successful save is kept in the album.
    EXPECT_THAT(album.savedImages(), ElementsAre(picture));
    EXPECT_THAT(printed[0], HasSubstr("saved a picture of 8x6"));
}

}  // namespace
