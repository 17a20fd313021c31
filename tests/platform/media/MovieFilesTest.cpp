// Demo movies, what a movie holds, and a movie's picture at a time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/media/DemoMovie.h"
#include "platform/media/FrameImage.h"
#include "platform/media/MovieInfo.h"
#include "support/TempHome.h"

using media::DemoFormat;
using media::DemoMovieParameters;

namespace {

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each test gets its own temporary folder for the movies it writes.
class MovieFilesTest : public ::testing::Test {
  protected:
    // A failed write marks the test failed yet still returns the path, so the test goes on and
    // later checks fail with their own messages.
    std::filesystem::path write(const std::string& name, const DemoMovieParameters& demo) {
        const auto path = dir.path() / name;
        std::string error;
        EXPECT_TRUE(media::writeDemoMovie(path, demo, &error)) << error;
        return path;
    }
    testing_support::TempDir dir;
};

TEST_F(MovieFilesTest, DemoMoviesHoldTheirStreamsSizeAndLength) {
    struct Case {
        DemoFormat format;
        const char* name;
        const char* container;
        const char* video;
        const char* audio;
    };
    // The camera AVI demo differs in codecs, with MJPEG pictures and 16-bit little-endian PCM
    // sound; the other two hold H.264 and AAC.
    const Case cases[] = {
        {DemoFormat::Mp4, "a.mp4", "mp4", "h264", "aac"},
        {DemoFormat::Matroska, "a.mkv", "matroska", "h264", "aac"},
        {DemoFormat::CameraAvi, "a.avi", "avi", "mjpeg", "pcm_s16le"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = write(
            c.name,
            {.width = 160, .height = 96, .seconds = 3.0, .frameRate = 25, .format = c.format});
        std::string error;
        const auto info = media::probeMovie(path.string(), &error);
        ASSERT_TRUE(info) << error;
        // Containment rather than equality, since a container name may list several formats; the
        // full name is printed on failure.
        EXPECT_NE(info->container.find(c.container), std::string::npos) << info->container;
        EXPECT_NEAR(info->duration, 3.0, 0.05);
        ASSERT_TRUE(info->video());
        EXPECT_EQ(info->video()->codec, c.video);
        EXPECT_EQ(info->video()->width, 160);
        EXPECT_EQ(info->video()->height, 96);
        ASSERT_TRUE(info->audio());
        EXPECT_EQ(info->audio()->codec, c.audio);
        EXPECT_EQ(info->audio()->sampleRate, 44100);
        EXPECT_EQ(info->audio()->channels, 2);
    }
}

TEST_F(MovieFilesTest, TheSameSpecWritesTheSameBytesAndAnMp4StartsWithItsIndex) {
    const DemoMovieParameters demo{.width = 128, .height = 72, .seconds = 2.0};
    const std::string first = contents(write("one.mp4", demo));
    const std::string second = contents(write("two.mp4", demo));
    // Over 1000 bytes, so the equality below is not that of two empty files.
    ASSERT_GT(first.size(), 1000u);
    EXPECT_TRUE(first == second);
    // "ftyp" then "moov" before the media data: a player can start from the first bytes.
    EXPECT_EQ(first.substr(4, 4), "ftyp");
    EXPECT_LT(first.find("moov"), first.find("mdat"));

    // A tone of 0 Hz leaves the movie without a sound stream; the other fields keep their
    // defaults.
    const auto silent = media::probeMovie(write("silent.mp4", {.toneHz = 0}).string());
    ASSERT_TRUE(silent);
    EXPECT_TRUE(silent->video());
    EXPECT_FALSE(silent->audio());
}

TEST_F(MovieFilesTest, RefusesSpecsItCannotWrite) {
    // Each spec changes one or two fields from the defaults; the writer must refuse each, give a
    // reason, and leave no file behind.
    const DemoMovieParameters bad[] = {
        {.width = 161},
        {.height = 8},
        {.seconds = 0},
        {.frameRate = 0},
        {.toneHz = 30000},
        {.rotation = 45},
        {.rotation = 90, .format = DemoFormat::CameraAvi},
    };
    for (const auto& demo : bad) {
        std::string error;
        EXPECT_FALSE(media::writeDemoMovie(dir.path() / "bad.mp4", demo, &error));
        EXPECT_FALSE(error.empty());
        // Checked after each refusal, so nothing half-written remains at the destination.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "bad.mp4"));
    }
}

TEST_F(MovieFilesTest, APictureIsTheFrameShownAtThatTimeNotTheKeyFrameBefore) {
    // Key frames every second; pictures of 40 ms.
    const auto path = write("clock.mp4", {.width = 320, .height = 240, .seconds = 4.0});
    struct Case {
        double seconds;
        int frame;
    };
    // At 25 frames a second a frame lasts 40 ms: 0.1 s is frame 2 (0.1 / 0.04 = 2.5), 0.999 is 24,
    // 1.0 is 25, and 2.5 and 2.519 both fall in 62; 3.96 is 99, the last of 100 frames, and times
    // past the end or before zero clamp to 99 and 0.
    const Case cases[] = {{0, 0},      {0.1, 2},   {0.999, 24}, {1.0, 25}, {2.5, 62},
                          {2.519, 62}, {3.96, 99}, {60, 99},    {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        std::string error;
        const auto image = media::copyFrameImage(path.string(), c.seconds, &error);
        ASSERT_TRUE(image) << error;
        EXPECT_EQ(image->width, 320);
        EXPECT_EQ(image->height, 240);
        // Four bytes a pixel, with no row padding.
        EXPECT_EQ(image->rgba.size(), 320u * 240u * 4u);
        EXPECT_EQ(media::demoFrameNumber(*image), c.frame);
    }
    // A "file://" URL with an escaped space names the same kind of file.
    const auto spaced = write("a clock.mp4", {.width = 320, .height = 240, .seconds = 1.0});
    // %20 decodes to the space in "a clock.mp4"; 0.5 s is frame 12 (0.5 / 0.04 = 12.5).
    const auto fromUrl =
        media::copyFrameImage("file://" + dir.path().string() + "/a%20clock.mp4", 0.5);
    ASSERT_TRUE(fromUrl);
    EXPECT_EQ(media::demoFrameNumber(*fromUrl), 12);
}

TEST_F(MovieFilesTest, APictureOfAnUprightPhoneMovieIsTurnedTheWayItIsShown) {
    const auto path =
        write("upright.mp4", {.width = 320, .height = 240, .seconds = 1.0, .rotation = 90});
    const auto info = media::probeMovie(path.string());
    ASSERT_TRUE(info && info->video());
    EXPECT_EQ(info->video()->rotation, 90);

    const auto image = media::copyFrameImage(path.string(), 0.5);
    ASSERT_TRUE(image);
    // Stored 320×240 with a rotation of 90, the picture is 240 wide and 320 high.
    EXPECT_EQ(image->width, 240);
    EXPECT_EQ(image->height, 320);
    // Frame 12 = 000000001100: the stored top row's last blocks are white. Turned clockwise,
    // the top row runs down the right edge, so its end lies at the bottom right.
    const auto level = [&](int x, int y) {
        const uint8_t* p = image->pixel(x, y);
        return (p[0] + p[1] + p[2]) / 3;
    };
    EXPECT_LT(level(image->width - 5, 10), 64);                        // bit 0: black
    EXPECT_GT(level(image->width - 5, image->height * 19 / 24), 192);  // bit 9: white
}

TEST_F(MovieFilesTest, BoundsScaleAPictureAsItIsConvertedAndRefuseOneTooLarge) {
    const auto wide = write("wide.mp4", {.width = 320, .height = 240, .seconds = 1.0});
    const auto upright =
        write("upright.mp4", {.width = 320, .height = 240, .seconds = 1.0, .rotation = 90});
    struct Case {
        const char* name;
        // A reference to one of the two paths above, which outlive the case table.
        const std::filesystem::path& movie;
        media::FrameBounds bounds;
        int width;  // 0: refused
        int height;
    };
    // Bounds apply to the picture as shown and keep its shape: 320×240 in a 160-wide box scales by
    // 0.5 to 160×120, in a 60-high box by 0.25 to 80×60; the upright movie, shown 240×320, fits
    // 120 wide at 120×160. A pixel bound of exactly 320 × 240 = 76800 passes; one fewer is
    // refused.
    const Case cases[] = {
        {"fits already", wide, {.fitWidth = 480, .fitHeight = 800}, 320, 240},
        {"narrower box", wide, {.fitWidth = 160, .fitHeight = 800}, 160, 120},
        {"lower box", wide, {.fitWidth = 480, .fitHeight = 60}, 80, 60},
        {"box of the shown picture", upright, {.fitWidth = 120, .fitHeight = 800}, 120, 160},
        {"at the pixel bound", wide, {.maxPixels = 320 * 240}, 320, 240},
        {"past the pixel bound", wide, {.maxPixels = 320 * 240 - 1}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto image = media::copyFrameImage(c.movie.string(), 0.5, &error, c.bounds);
        // Refused cases are checked by their error, which must say "larger than", and then
        // skipped.
        if (c.width == 0) {
            EXPECT_FALSE(image);
            EXPECT_THAT(error, testing::HasSubstr("larger than"));
            continue;
        }
        ASSERT_TRUE(image) << error;
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        // Cast before multiplying, so the product is computed in size_t.
        EXPECT_EQ(image->rgba.size(), static_cast<size_t>(c.width) * c.height * 4);
    }
}

TEST_F(MovieFilesTest, NothingComesOfWhatIsNotALocalMovie) {
    const auto silentPath = dir.path() / "notes.txt";
    std::ofstream(silentPath) << "not a movie";
    // A text file, a missing file and an HTTP address: both probing and picture copying must
    // return nothing and give a reason.
    for (const std::string& source : {silentPath.string(), (dir.path() / "missing.mp4").string(),
                                      std::string("http://127.0.0.1:9/a.mp4")}) {
        SCOPED_TRACE(source);
        std::string probeError;
        std::string frameError;
        EXPECT_FALSE(media::probeMovie(source, &probeError));
        EXPECT_FALSE(media::copyFrameImage(source, 0, &frameError));
        EXPECT_FALSE(probeError.empty());
        EXPECT_FALSE(frameError.empty());
    }
}

}  // namespace
