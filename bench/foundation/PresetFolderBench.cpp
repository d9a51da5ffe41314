// A file-backed preset list over a folder of 1,000 preset files: listing the folder into a
// sorted list and reading every preset's object, against the least any reader does with
// the same bytes (listing the folder, sorting the names and reading each file whole with
// plain reads).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/presets/FFilePresetList.h"
#include "foundation/presets/FPresetPool.h"
#include "foundation/presets/PresetsRegistration.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FPath.h"

using namespace lumetra;
namespace fs = std::filesystem;

namespace {

// Two benchmarks read the same folder of 1,000 preset files, one through FFilePresetList and one
// with plain system calls. Folder registers the classes and writes the files once, on first use,
// and removes them at exit. Each timed pass builds a new list or names vector, so listing and
// sorting are part of every measurement. Presets and lists are reference counted by hand, so what
// is created or fetched here is released here.
constexpr int kPresets = 1000;

class BenchSetting : public FShared {
    LUMETRA_DECLARE_CLASS(BenchSetting, FShared)
public:
    bool saveAttributes(FAttributes& attributes) override
    {
        attributes.setInt("Grid", grid);
        attributes.setInt("Swing", swing);
        // The label is written but loadAttributes does not read it, so it only adds to the file.
        return attributes.setString("Label", "Straight sixteenths", true);
    }
    bool loadAttributes(FAttributes& attributes) override
    {
        // If reading Grid fails, Swing is not tried and the load reports failure.
        return attributes.getInt32("Grid", grid) && attributes.getInt32("Swing", swing);
    }
    int32_t grid = 16;
    int32_t swing = 0;
};

struct Folder {
    Folder()
    {
        registerPresets();
        registerClass<BenchSetting>(FShared::classRecord(), &createDefaultInstance<BenchSetting>);
        // Registering and allowing the class comes before the first addPreset, and before any load
        // too, because both benchmarks get their path through folder().
        FPresetPool::allowPresetClass("BenchSetting");
        root = fs::temp_directory_path() / ("lumetra-preset-bench-" + std::to_string(::getpid()));
        // Leftover files would be listed as well and spoil the exact count that
        // BM_ListAndLoadPresets expects.
        fs::remove_all(root);
        fs::create_directories(root);
        auto* list = new FFilePresetList(new FNPath(root.c_str(), kPathFolder), "Quantize");
        auto* setting = new BenchSetting;
        // Written in an order the listing does not keep, so the list has sorting to do.
        for (int i = 0; i < kPresets; ++i) {
            // 7919 and 1000 share no factor, so each value from 0 to 999 comes up once and no two
            // presets get the same name. The first three are 0, 919 and 838.
            setting->swing = (i * 7919) % kPresets;
            list->addPreset(setting, ("Groove " + std::to_string(setting->swing)).c_str(), true);
        }
        // One setting served for all presets; the reference from new is given up only after the
        // last one is added.
        setting->release();
        list->release();
    }
    ~Folder() { fs::remove_all(root); }
    fs::path root;
};

Folder& folder()
{
    static Folder f;
    return f;
}

void BM_ListAndLoadPresets(benchmark::State& state)
{
    // Calling folder() ahead of the loop keeps the writing of the files out of the timing.
    const fs::path& root = folder().root;
    for (auto _ : state) {
        auto* list = new FFilePresetList(new FNPath(root.c_str(), kPathFolder), "Quantize");
        int32_t loaded = 0;
        for (int32_t i = 0; i < list->getPresetCount(); ++i) {
            // A preset that gives no object is not counted, so the check after the loop reports
            // it. Each object is released at once, before the next is fetched.
            if (FShared* object = list->getPresetObject(i)) {
                ++loaded;
                object->release();
            }
        }
        if (loaded != kPresets)
            state.SkipWithError("a preset did not load");
        // Releasing within the loop means the time includes tearing the list down.
        list->release();
    }
    state.counters["presets"] = benchmark::Counter(kPresets, benchmark::Counter::kIsIterationInvariantRate);
}

// The peer: list the folder, sort the names and read every file whole.
void BM_PlainFileReads(benchmark::State& state)
{
    const std::string root = folder().root.string();
    // The buffer is allocated once and reused, so the peer pays for no allocation per file. A file
    // over 64 KiB just takes more reads.
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        std::vector<std::string> names;
        DIR* dir = ::opendir(root.c_str());
        while (dirent* entry = dir ? ::readdir(dir) : nullptr)
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        if (dir)
            ::closedir(dir);
        std::sort(names.begin(), names.end());
        size_t total = 0;
        for (const std::string& name : names) {
            const int fd = ::open((root + "/" + name).c_str(), O_RDONLY);
            if (fd < 0)
                continue;
            ssize_t n;
            // read returns 0 at the end of the file and a negative value on error, and either ends
            // the loop.
            while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
                total += size_t(n);
            ::close(fd);
        }
        // Using the total keeps the summing from being optimised away.
        benchmark::DoNotOptimize(total);
    }
    state.counters["presets"] = benchmark::Counter(kPresets, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_ListAndLoadPresets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFileReads)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
