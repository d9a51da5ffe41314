// Resource archives: opening an archive of 2000 files and 20 MB (header, trailer and
// directory read into the tree; the target is under 20 ms), and writing a compressed
// archive from a folder against `zip -4` (per-file deflate) and `tar | gzip -4` of the same
// folder as whole processes (the target is within twice the shell's time). Wall times.

#include "persistence/PersistenceRegistration.h"
#include "persistence/archives/FResourceArchive.h"
#include "persistence/files/FPath.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

constexpr int kFiles = 2000;
constexpr int kFileSize = 10 * 1024;

// A folder of 2000 files of 10 KB in 20 sub-folders, half text and half noise, and the
// archive made from it; removed at exit.
struct ArchiveFixture {
    ArchiveFixture()
    {
        static bool registered = (lumetra::registerPersistence(), true);
        (void)registered;
        std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            root = pattern;
        ::setenv("TMPDIR", root.c_str(), 1);
        folder = root + "/source";
        std::mt19937 random(1);
        const std::string words = "a kick, a snare and a hi-hat on every beat of the bar; ";
        for (int i = 0; i < kFiles; ++i) {
            const std::string sub = folder + "/Folder-" + std::to_string(i % 20);
            std::filesystem::create_directories(sub);
            std::string bytes(kFileSize, 0);
            for (int j = 0; j < kFileSize; ++j)
                bytes[size_t(j)] = i % 2 ? char(random()) : words[size_t(j) % words.size()];
            std::ofstream(sub + "/Take-" + std::to_string(i) + ".wav", std::ios::binary) << bytes;
        }
        archive = root + "/plain.brf";
        lumetra::FNPath source(folder.c_str(), lumetra::kPathFolder);
        lumetra::FNPath target(archive.c_str(), lumetra::kPathFile);
        lumetra::FResourceArchive maker(target);
        made = maker.createFromFolder(&source, lumetra::FResourceArchive::kIncludeSubfolders, nullptr);
    }
    ~ArchiveFixture()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::string root, folder, archive;
    bool made = false;
};

ArchiveFixture& fixture()
{
    static ArchiveFixture made;
    return made;
}

void BM_OpenTwoThousandEntryArchive(benchmark::State& state)
{
    ArchiveFixture& f = fixture();
    if (!f.made) {
        state.SkipWithError("the archive could not be made");
        return;
    }
    lumetra::FNPath path(f.archive.c_str(), lumetra::kPathFile);
    for (auto _ : state) {
        lumetra::FResourceArchive archive(path);
        if (!archive.open()) {
            state.SkipWithError("the archive did not open");
            return;
        }
        benchmark::DoNotOptimize(archive.getRoot());
    }
    state.counters["bytes"] = double(std::filesystem::file_size(f.archive));
}
BENCHMARK(BM_OpenTwoThousandEntryArchive)->Unit(benchmark::kMillisecond);

void BM_CreateCompressedArchiveFromFolder(benchmark::State& state)
{
    ArchiveFixture& f = fixture();
    lumetra::FNPath source(f.folder.c_str(), lumetra::kPathFolder);
    lumetra::FNPath target((f.root + "/compressed.brf").c_str(), lumetra::kPathFile);
    for (auto _ : state) {
        lumetra::FResourceArchive archive(target);
        if (!archive.createFromFolder(&source,
                                      lumetra::FResourceArchive::kIncludeSubfolders |
                                          lumetra::FResourceArchive::kCompress,
                                      nullptr)) {
            state.SkipWithError("createFromFolder failed");
            return;
        }
    }
    state.counters["bytes"] = double(std::filesystem::file_size(f.root + "/compressed.brf"));
}
BENCHMARK(BM_CreateCompressedArchiveFromFolder)->UseRealTime()->Unit(benchmark::kMillisecond);

// The peers on the same folder: zip deflates every file on its own, as the archive does;
// tar through gzip deflates the whole stream. Both run as whole processes.
void runPeer(benchmark::State& state, const std::string& command, const std::string& output)
{
    std::error_code ignored;
    for (auto _ : state) {
        std::filesystem::remove(output, ignored); // zip would otherwise add to it
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            return;
        }
    }
    state.counters["bytes"] = double(std::filesystem::file_size(output, ignored));
}

void BM_Zip4OfTheSameFolder(benchmark::State& state)
{
    ArchiveFixture& f = fixture();
    const std::string output = f.root + "/same.zip";
    runPeer(state, "cd '" + f.folder + "' && zip -q -4 -r '" + output + "' .", output);
}
BENCHMARK(BM_Zip4OfTheSameFolder)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TarGzip4OfTheSameFolder(benchmark::State& state)
{
    ArchiveFixture& f = fixture();
    const std::string output = f.root + "/same.tar.gz";
    runPeer(state, "tar -cf - -C '" + f.folder + "' . | gzip -4 > '" + output + "'", output);
}
BENCHMARK(BM_TarGzip4OfTheSameFolder)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
