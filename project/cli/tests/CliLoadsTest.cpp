// What a command maps: the libraries it does not use stay unopened, and a command that only
// reads leaves every file as it found it. The optimised tree runs these too (label loads),
// since the sanitizer tree loads the libraries opened at first use at every program's start.
#include "project/cli/DemoInputs.h"
#include "project/cli/tests/CliFixture.h"

#include "foundation/object/FInitializer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::CliRun;

#ifdef LUMETRA_LIBRARIES_LOADED_AT_START
constexpr bool kLoadedAtStart = true;
#else
constexpr bool kLoadedAtStart = false;
#endif
constexpr const char* kMappedAtStart = "the sanitizer tree links the libraries opened at first use into its programs, "
                                       "so that the leak checker can read their thread storage: the optimised "
                                       "tree's run (label loads) checks what a command maps";

class CliLoads : public test::CliProjectFixture {};

// The media libraries bring some hundred and thirty libraries of their own (encoders, GPU
// loaders, static initialisers that time the processor): a command that touches no movie
// loads none of them, one that reads a movie loads them then. No command has a window, so
// none loads SDL (and the display and sound servers' libraries it brings). The dynamic
// loader's own account of what each run loaded is read.
TEST_F(CliLoads, ACommandLoadsOnlyTheLibrariesItUses)
{
    if (kLoadedAtStart)
        GTEST_SKIP() << kMappedAtStart;
    const std::string project = newProject();
    ASSERT_EQ(cli({"add-track", project, "--kind", "Audio"}).code, 0);
    ASSERT_EQ(cli({"import-audio", project, sine(), "--track", "1", "--at", "0"}).code, 0);
    const std::string movie = folder / "Clouds.mov";
    ASSERT_EQ(std::system(("ffmpeg -v error -y -nostdin -f lavfi -i testsrc2=size=160x120:rate=25:duration=1 "
                           "-c:v libx264 -pix_fmt yuv420p '" + movie + "' >/dev/null 2>&1").c_str()),
              0);
    struct Row {
        std::vector<std::string> arguments;
        bool loads;
    };
    const Row rows[] = {
        {{"--help"}, false},
        {{"info", project}, false},
        {{"export-mixdown", project, folder / "mixdown.wav"}, false},
        {{"import-video", project, movie}, true},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(test::joined(row.arguments));
        const std::string prefix = "loaded-" + std::to_string(index++);
        ::setenv("LD_DEBUG", "libs", 1);
        ::setenv("LD_DEBUG_OUTPUT", (folder / prefix).c_str(), 1);
        const CliRun run = cli(row.arguments);
        ::unsetenv("LD_DEBUG");
        ::unsetenv("LD_DEBUG_OUTPUT");
        EXPECT_EQ(run.code, 0) << run.err;
        std::string account; // the loader writes PREFIX.PID
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            if (entry.path().filename().string().rfind(prefix + ".", 0) == 0)
                account += testing::readFile(entry.path().string());
        ASSERT_NE(account.find("calling init:"), std::string::npos) << "the loader gave no account";
        EXPECT_EQ(account.find("libavformat.so.") != std::string::npos, row.loads);
        EXPECT_EQ(account.find("libSDL2"), std::string::npos);
        if (!row.loads) {
            for (const char* library : {"libavcodec.so.", "libswscale.so.", "libx264", "libhwy"})
                EXPECT_EQ(account.find(library), std::string::npos) << library;
        }
    }
}

// info only reads: it maps none of the libraries it does not use (the TLS, vector and CD
// libraries, the MP3 module, the time-stretch library, the spectrum transforms' and the
// resampler's with its thread runtime, the Ogg Vorbis ones, the JACK and ALSA libraries, the
// font and PNG libraries) and leaves every settings, data and
// cache file as it found them, however often it runs; what it lists is the same with the
// loader watching. The files are checked in every tree.
TEST_F(CliLoads, InfoMapsNoLibraryItDoesNotUseAndLeavesEveryFileAsItFoundIt)
{
    const std::string project = projectFile();
    const std::filesystem::path cache = folder / "cache";
    const char* savedCache = std::getenv("XDG_CACHE_HOME");
    const std::string restoreCache = savedCache ? savedCache : "";
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    stepsInOneSession({{"new", folder / "Song"},
                       {"add-track", project, "--kind", "Audio"},
                       {"import-audio", project, sine(), "--track", "1", "--at", "1.0"},
                       {"import-midi", project, bar()}});
    const CliRun first = cli({"info", project});
    EXPECT_EQ(first.code, 0) << first.err;
    // Path, size and modification time of every file the runs keep.
    const auto listing = [&] {
        std::vector<std::string> files;
        for (const std::filesystem::path& base : {std::filesystem::path(folder / "config"), std::filesystem::path(folder / "data"), cache}) {
            std::error_code ignored;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(base, ignored)) {
                struct stat status {};
                if (::stat(entry.path().c_str(), &status) == 0 && S_ISREG(status.st_mode))
                    files.push_back(entry.path().string() + " " + std::to_string(status.st_size) + " " +
                                    std::to_string(status.st_mtim.tv_sec) + "." +
                                    std::to_string(status.st_mtim.tv_nsec));
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    };
    const std::vector<std::string> before = listing();
    EXPECT_FALSE(before.empty());
    ::setenv("LD_DEBUG", "files", 1);
    const CliRun watched = cli({"info", project});
    ::unsetenv("LD_DEBUG");
    const CliRun again = cli({"info", project});
    if (savedCache)
        ::setenv("XDG_CACHE_HOME", restoreCache.c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
    ASSERT_EQ(watched.code, 0) << watched.err;
    EXPECT_EQ(watched.out, first.out);
    EXPECT_EQ(again.out, first.out);
    ASSERT_NE(watched.err.find("file="), std::string::npos) << "the loader said what it mapped";
    EXPECT_EQ(listing(), before);
    if (kLoadedAtStart)
        GTEST_SKIP() << kMappedAtStart;
    for (const char* library : {"libgnutls.so", "libcairo.so", "libcdio", "mp3libwrapper", "Quoravel", "librubberband",
                                "libfftw3f.so", "libsoxr.so", "libgomp.so", "libvorbisfile.so", "libvorbisenc.so",
                                "libvorbis.so", "libogg.so", "libjack.so", "libasound.so", "libfreetype.so",
                                "libfontconfig.so", "libpng16.so"})
        EXPECT_EQ(watched.err.find(library), std::string::npos) << library << " was mapped";
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra
