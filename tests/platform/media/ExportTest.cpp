// Movies exported as "output.mp4": copied when MP4 takes their streams, re-encoded otherwise.
#include "platform/media/ExportSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "MediaTestSupport.h"
#include "platform/core/RunLoop.h"
#include "platform/media/FrameImage.h"
#include "platform/media/MovieInfo.h"
#include "support/Harness.h"

using media::DemoFormat;
using media::DemoMovieParameters;
using media::ExportSession;

namespace {

// Writes demo movies into the harness home, exports them to home/output.mp4 and checks the
// completion callback; filesInHome then shows what each export left beside its source.
class ExportTest : public testing_support::HarnessTest {
  protected:
    // Overwrites any file of that name and returns its path; the bytes come from the program-wide
    // cache, so equal descriptions are generated once.
    std::string movie(const std::string& name, const DemoMovieParameters& demo) {
        const auto path = harness.home() / name;
        std::ofstream(path, std::ios::binary) << media_testing::demoMovieBytes(demo);
        return path.string();
    }
    // Exports and waits for the completion, which must come once, on the main thread.
    std::shared_ptr<ExportSession> exportMovie(const std::string& source) {
        // A new session each time; calls is reset so the count below is for this export only.
        auto session = ExportSession::create(source, output);
        calls = 0;
        // main is taken when the export starts, on the test's thread; onMainThread keeps only the
        // last call's answer.
        session->exportAsynchronously([this, main = std::this_thread::get_id()](ExportSession&) {
            ++calls;
            onMainThread = std::this_thread::get_id() == main;
        });
        EXPECT_EQ(session->status(), ExportSession::Status::Exporting);
        // Waits up to 60 real seconds, room for a re-encode.
        EXPECT_TRUE(harness.runUntil([&] { return calls > 0; }, 60));
        // Running on a little after the first call lets a second one arrive, so a count of one
        // means exactly once.
        harness.runFor(0.1);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(onMainThread);
        return session;
    }
    // Nothing but the given names in the home's top folder.
    std::vector<std::string> filesInHome() const {
        // Only regular files of the top folder, sorted so comparisons do not depend on directory
        // order; the expected lists are written in that sorted order.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(harness.home())) {
            if (entry.is_regular_file()) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // harness belongs to the base class, which is built before this member, so home() is ready
    // here.
    std::filesystem::path output = harness.home() / "output.mp4";
    int calls = 0;
    bool onMainThread = false;
};

TEST_F(ExportTest, CopiesWhatMp4TakesAndReencodesTheRestKeepingLengthAndPictures) {
    struct Case {
        DemoFormat format;
        const char* name;
        bool remuxed;
    };
    // The MP4 and Matroska demos hold H.264 and AAC, which MP4 takes as they are; the camera AVI's
    // MJPEG and PCM must be re-encoded.
    const Case cases[] = {
        {DemoFormat::Mp4, "picked.mp4", true},
        {DemoFormat::Matroska, "picked.mkv", true},
        {DemoFormat::CameraAvi, "picked.avi", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DemoMovieParameters demo{
            .width = 160, .height = 96, .seconds = 3.0, .format = c.format};
        const std::string source = movie(c.name, demo);
        const auto session = exportMovie(source);
        ASSERT_EQ(session->status(), ExportSession::Status::Completed) << session->error();
        EXPECT_EQ(session->remuxed(), c.remuxed);
        EXPECT_EQ(session->progress(), 1.0);

        std::string error;
        const auto info = media::probeMovie(output.string(), &error);
        ASSERT_TRUE(info) << error;
        // Containment rather than equality, since a container name may list several formats.
        EXPECT_NE(info->container.find("mp4"), std::string::npos);
        EXPECT_NEAR(info->duration, 3.0, 0.1);
        ASSERT_TRUE(info->video() && info->audio());
        EXPECT_EQ(info->video()->codec, "h264");
        EXPECT_EQ(info->video()->width, 160);
        EXPECT_EQ(info->video()->height, 96);
        EXPECT_EQ(info->audio()->codec, "aac");
        EXPECT_EQ(info->audio()->sampleRate, 44100);
        const std::string bytes = media_testing::fileContents(output);
        EXPECT_EQ(bytes.substr(4, 4), "ftyp");
        EXPECT_LT(bytes.find("moov"), bytes.find("mdat")) << "plays while it downloads";

        // The pictures keep their times. (Matroska starts the pictures 23 ms late, behind the
        // sound encoder's priming: 2.51 s shows frame 62 in either.)
        const auto picture = media::copyFrameImage(output.string(), 2.51);
        ASSERT_TRUE(picture);
        // At 40 ms a picture, 2.51 s falls in frame 62 (2.51 / 0.04 = 62.75).
        EXPECT_EQ(media::demoFrameNumber(*picture), 62);
        // Nothing but the export and its source: no leftover working files.
        EXPECT_EQ(filesInHome(), (std::vector<std::string>{"output.mp4", c.name}));
        // The source is removed so the next case's listing holds only its own.
        std::filesystem::remove(source);
    }
}

TEST_F(ExportTest, AnUprightPhoneMovieStaysUprightAndReplacesAnOlderExport) {
    // An older file at the destination, which a successful export must replace.
    std::ofstream(output) << "an older export";
    const auto session =
        exportMovie(movie("upright.mp4", {.width = 160, .height = 96, .rotation = 90}));
    ASSERT_EQ(session->status(), ExportSession::Status::Completed) << session->error();
    const auto info = media::probeMovie(output.string());
    ASSERT_TRUE(info && info->video());
    EXPECT_EQ(info->video()->rotation, 90);
    const auto picture = media::copyFrameImage(output.string(), 1);
    ASSERT_TRUE(picture);
    // Stored 160×96 with a rotation of 90, the picture comes out as shown: 96 wide and 160 high.
    EXPECT_EQ(picture->width, 96);
    EXPECT_EQ(picture->height, 160);
}

TEST_F(ExportTest, AFailedExportLeavesTheDestinationAsItWas) {
    std::ofstream(harness.home() / "notes.txt") << "not a movie";
    std::ofstream(output) << "an older export";
    // A text file that is not a movie and a file that does not exist; each must fail without
    // touching output.mp4.
    for (const auto& source :
         {(harness.home() / "notes.txt").string(), (harness.home() / "missing.mov").string()}) {
        SCOPED_TRACE(source);
        const auto session = exportMovie(source);
        EXPECT_EQ(session->status(), ExportSession::Status::Failed);
        EXPECT_FALSE(session->error().empty());
        EXPECT_EQ(media_testing::fileContents(output), "an older export");
        EXPECT_EQ(filesInHome(), (std::vector<std::string>{"notes.txt", "output.mp4"}));
    }
    // A folder that does not exist.
    auto session = ExportSession::create(movie("a.mp4", {.seconds = 1}),
                                         harness.home() / "no such folder" / "output.mp4");
    // Only the callback and the failure are checked here, not the thread it ran on.
    bool done = false;
    session->exportAsynchronously([&](ExportSession&) { done = true; });
    ASSERT_TRUE(harness.runUntil([&] { return done; }));
    EXPECT_EQ(session->status(), ExportSession::Status::Failed);
}

TEST_F(ExportTest, CancelledOrDroppedExportsLeaveNothingBehind) {
    // Re-encoding this takes a good while.
    const std::string source = movie(
        "long.avi", {.width = 160, .height = 96, .seconds = 12.0, .format = DemoFormat::CameraAvi});

    // With beforeStart, cancelExport is called once before the start as well as just after it;
    // either way exactly one Cancelled completion comes and no output is left.
    for (const bool beforeStart : {false, true}) {
        SCOPED_TRACE(beforeStart);
        auto session = ExportSession::create(source, output);
        if (beforeStart) {
            session->cancelExport();
        }
        std::vector<ExportSession::Status> told;
        session->exportAsynchronously([&](ExportSession& s) { told.push_back(s.status()); });
        session->cancelExport();
        ASSERT_TRUE(harness.runUntil([&] { return !told.empty(); }));
        harness.runFor(0.1);
        EXPECT_EQ(told, std::vector{ExportSession::Status::Cancelled});
        EXPECT_EQ(filesInHome(), std::vector<std::string>{"long.avi"});
    }

    // A session that goes away mid-export stops at once and tells nothing.
    bool told = false;
    auto session = ExportSession::create(source, output);
    session->exportAsynchronously([&](ExportSession&) { told = true; });
    // Polls real time, at most 1000 × 10 ms = 10 s, until progress leaves zero, so the session is
    // dropped mid-export.
    for (int i = 0; i < 1000 && session->progress() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GT(session->progress(), 0);
    const auto start = std::chrono::steady_clock::now();
    // Drops the test's pointer; returning within a second shows the work stops rather than running
    // on.
    session.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    ASSERT_TRUE(core::RunLoop::main().runUntilQuiet());  // anything it posted has run
    EXPECT_FALSE(told);
    // Neither output.mp4 nor any working file is left.
    EXPECT_EQ(filesInHome(), std::vector<std::string>{"long.avi"});
}

}  // namespace
