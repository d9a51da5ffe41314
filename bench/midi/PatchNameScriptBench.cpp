// Patch-name scripts: reading a script of 10,000 patches against a plain read of its lines, a
// sorted script of 100,000 against the same unsorted, and scanning a folder of 500 scripts'
// headers against plain reads of the same files' first 2,048 bytes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/DeviceManagerRegistration.h"
#include "midi/devicemanager/PSoundScript.h"
#include "persistence/files/FPath.h"

namespace {

using namespace lumetra;

constexpr int kPatches = 10000;
constexpr int kScripts = 500;

std::string scriptText(int patches, const std::string& name)
{
    std::string text = "[lumetra parse file]\n[parser version 1]\n[device manufacturer]Acme\n[device name]" + name +
                       "\n[script name]" + name + "\n[define patchnames]\n[mode1]Voices\n";
    for (int i = 0; i < patches; ++i)
        text += "[p1," + std::to_string(i % 128) + "," + std::to_string(i / 128) + ",0]Patch " + std::to_string(i) + "\n";
    return text + "[end]\n";
}

void BM_ReadScriptOf10000Patches(benchmark::State& state)
{
    registerMidiDeviceManager();
    FInitializer::runAll();
    const std::string text = scriptText(kPatches, "Synth");
    size_t patches = 0;
    for (auto _ : state) {
        PSoundScript script;
        if (!script.readText(text, true)) {
            state.SkipWithError("the script did not read");
            return;
        }
        patches += script.patches.size();
    }
    benchmark::DoNotOptimize(patches);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadScriptOf10000Patches);

// The plainest loop over the same bytes: each line found and its first byte looked at.
void BM_PlainLineReadOf10000Patches(benchmark::State& state)
{
    const std::string text = scriptText(kPatches, "Synth");
    size_t patches = 0;
    for (auto _ : state) {
        std::string_view rest(text);
        while (!rest.empty()) {
            const size_t end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            patches += !line.empty() && line.front() == '[';
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        }
    }
    benchmark::DoNotOptimize(patches);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_PlainLineReadOf10000Patches);

// 100,000 patches named in falling order, once under [sorted] (each one sorts before every patch
// read so far) and once as they come: the sorted read's peer is the plain one.
std::string fallingScript(bool sorted)
{
    std::string text = "[lumetra parse file]\n[parser version 1]\n[device name]Big\n[script name]Big\n"
                       "[define patchnames]\n[mode1]Voices\n";
    if (sorted)
        text += "[sorted]\n";
    for (int i = 0; i < 100000; ++i)
        text += "[p1," + std::to_string(i % 128) + "," + std::to_string(i / 128) + ",0]Patch " +
                std::to_string(2000000 - i) + "\n";
    return text + "[end]\n";
}

void readFalling(benchmark::State& state, bool sorted)
{
    registerMidiDeviceManager();
    FInitializer::runAll();
    const std::string text = fallingScript(sorted);
    size_t groups = 0;
    for (auto _ : state) {
        PSoundScript script;
        if (!script.readText(text, true) || script.rootGroups.empty()) {
            state.SkipWithError("the script did not read");
            return;
        }
        groups += script.rootGroups.size();
    }
    benchmark::DoNotOptimize(groups);
}

void BM_ReadSortedScriptOf100000Patches(benchmark::State& state) { readFalling(state, true); }
BENCHMARK(BM_ReadSortedScriptOf100000Patches)->Unit(benchmark::kMillisecond);

void BM_ReadUnsortedScriptOf100000Patches(benchmark::State& state) { readFalling(state, false); }
BENCHMARK(BM_ReadUnsortedScriptOf100000Patches)->Unit(benchmark::kMillisecond);

// 500 scripts of 200 patches each in a folder of their own.
const std::filesystem::path& scriptFolder()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path made =
            std::filesystem::temp_directory_path() / ("lumetra-patchname-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made);
        for (int i = 0; i < kScripts; ++i)
            std::ofstream(made / ("script" + std::to_string(i) + ".txt")) << scriptText(200, "Box " + std::to_string(i));
        // Removed at the end, through a copy that outlives the statics.
        static const auto* kept = new std::filesystem::path(made);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*kept, ignored);
        });
        return made;
    }();
    return folder;
}

void BM_ScanHeadersOf500Scripts(benchmark::State& state)
{
    registerMidiDeviceManager();
    FInitializer::runAll();
    const FNPath folder(scriptFolder().c_str(), kPathFolder);
    PSoundScriptManager manager;
    size_t listed = 0;
    for (auto _ : state) {
        manager.scan(folder);
        listed += manager.getScripts().size();
    }
    if (manager.getScripts().size() != size_t(kScripts))
        state.SkipWithError("the scan missed scripts");
    benchmark::DoNotOptimize(listed);
}
BENCHMARK(BM_ScanHeadersOf500Scripts)->Unit(benchmark::kMillisecond);

// The plainest read of the same files: the folder listed, each file's header buffer read.
void BM_PlainHeaderReadOf500Scripts(benchmark::State& state)
{
    const std::filesystem::path& folder = scriptFolder();
    char buffer[PSoundScript::kHeaderReadBuffer];
    size_t bytes = 0;
    for (auto _ : state)
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".txt")
                continue;
            if (FILE* file = std::fopen(entry.path().c_str(), "rb")) {
                bytes += std::fread(buffer, 1, sizeof buffer, file);
                std::fclose(file);
            }
        }
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_PlainHeaderReadOf500Scripts)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
