// FFmpeg's libraries, loaded on first use by their sonames, each holding every function called.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/media/Ffmpeg.h"

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(FfmpegLibrariesTest, TheInstalledOnesHoldEveryFunction) {
    EXPECT_EQ(media::ff::checkLibraries(media::ff::librarySonames()), "");
    EXPECT_EQ(media::ff::initialise(), "");
}

TEST(FfmpegLibrariesTest, AMissingOrWrongLibraryIsNamedWithWhatItLacks) {
    auto missing = media::ff::librarySonames();
    missing[3] = "libavcodec.so.999";
    EXPECT_THAT(media::ff::checkLibraries(missing),
                AllOf(StartsWith("the media library libavcodec.so.999 cannot be loaded ("),
                      HasSubstr("); Debian's package libavcodec999 installs it")));

    // A library of another kind in the place of libswresample.
    auto wrong = media::ff::librarySonames();
    wrong[1] = "libz.so.1";
    EXPECT_EQ(media::ff::checkLibraries(wrong),
              "the media library libz.so.1 lacks swr_alloc_set_opts2, swr_convert, swr_free, "
              "swr_get_out_samples, swr_init");
}

}  // namespace
