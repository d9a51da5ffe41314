// The libraries opened at first use in the sanitizer tree, and all they bring in: their
// thread storage is made with each thread, as that of the libraries a program starts with.
// Storage made later, when a thread first touches a library opened at run time, is what
// clang 14's leak checker misreads at a program's exit ("Tracer caught signal 11"), so that
// tree links them into its programs (lumetra_opened_at_first_use).
#include "audio/files/streams/ALSampleRateConverter.h"
#include "platform/movie/Movie.h"
#include "platform/movie/tests/MovieFixtures.h"

#include <gtest/gtest.h>

#include <link.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The loaded objects with thread storage of which the calling thread has none yet: storage
// the loader makes at run time, at the thread's first touch.
std::vector<std::string> storageMadeLater()
{
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* context) {
            if (info->dlpi_tls_modid != 0 && info->dlpi_tls_data == nullptr)
                static_cast<std::vector<std::string>*>(context)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}

TEST(ThreadStorage, TheLibrariesOpenedAtFirstUseHaveItInEveryThreadFromItsStart)
{
#ifndef LUMETRA_LIBRARIES_LOADED_AT_START
    GTEST_SKIP() << "only the sanitizer tree loads the libraries opened at first use at the program's start";
#endif
    // A movie decoded (the media libraries and their codecs' libraries) and a rate converted
    // (the resampler and its thread runtime).
    const std::filesystem::path folder = movie::testing::movieFolder("thread-storage");
    const std::string path = movie::testing::makeMovie(
        folder, "h264.mov", "-f lavfi -i testsrc2=size=64x48:rate=25:duration=1 -c:v libx264 -pix_fmt yuv420p");
    ASSERT_FALSE(path.empty());
    std::string error;
    const std::unique_ptr<movie::Movie> opened = movie::Movie::open(path, error);
    ASSERT_TRUE(opened) << error;
    movie::Picture picture;
    EXPECT_TRUE(opened->decodeFrame(0, 3, 32, 24, picture, error)) << error;
    ALSampleRateConverter rate(1, 44100.0, 48000.0);
    const std::vector<float> in(4410, 0.25f);
    std::vector<float> out(size_t(ALSampleRateConverter::maxOutputFrames(4410, 44100.0, 48000.0, 0)));
    EXPECT_GT(rate.processFloat(in.data(), out.data(), 4410, 1, true), 0);

    std::vector<std::string> later;
    std::thread([&] { later = storageMadeLater(); }).join();
    EXPECT_EQ(later, std::vector<std::string>{}) << "libraries whose thread storage is made at run time";
    std::filesystem::remove_all(folder);
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra
