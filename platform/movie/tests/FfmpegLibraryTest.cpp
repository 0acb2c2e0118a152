/*
 * Checks that the FFmpeg functions load and answer, and that a failed load names the library it
 * could not find.
 */
#include "platform/movie/FfmpegLibrary.h"

#include <gtest/gtest.h>

#include <string>

using namespace vyk;

namespace {

TEST(FfmpegLibraryTest, LoadsEveryFunctionTheMovieReaderCalls)
{
    const char* whyNot = "";
    const FfmpegLibrary* ffmpeg = FfmpegLibrary::Get(&whyNot);
    ASSERT_NE(ffmpeg, nullptr) << whyNot;
// Expands once for each name in the function list, so a function added there is checked here
// without further work.
#define VYK_EXPECT_SET(name) EXPECT_NE(ffmpeg->name, nullptr) << #name;
    VYK_FFMPEG_FUNCTIONS(VYK_EXPECT_SET)
#undef VYK_EXPECT_SET
    EXPECT_EQ(ffmpeg, FfmpegLibrary::Get());
    // The functions are FFmpeg's own: one that answers from its tables says so.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    EXPECT_EQ(ffmpeg->av_strerror(AVERROR_EOF, text, sizeof text), 0);
    EXPECT_STREQ(text, "End of file");
}

TEST(FfmpegLibraryTest, AMissingLibraryFailsNamingIt)
{
    FfmpegLibrary library;
    char error[512] = {};
    // The load should fail on the first name, which the error must then contain.
    const char* const files[4] = {"libnoscaler.so.6", "libavcodec.so.59", "libswscale.so.6", "libswresample.so.4"};
    EXPECT_FALSE(library.Load(files, error, sizeof error));
    EXPECT_NE(std::string(error).find("libnoscaler.so.6"), std::string::npos) << error;
}

} // namespace
