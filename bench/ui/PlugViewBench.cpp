// A plug-in's described interface and its resources.
// - createPlugInView of a description of 50 controls (knobs, sliders, labels, buttons and
//   text displays, half of them bound to plug-in values): the plug-in's answers are read
//   twice (size, then bytes), the text parsed by a skin builder of its own, the values
//   wrapped as plug-in values. The peer builds the same text with a plain UIWizard made
//   afresh for each pass (parse and build, a client that answers no values): the ratio is
//   what the plug-in path adds.
// - 100 bitmaps of 4 KiB opened, read whole and closed through UPlugFileSys over a plug-in
//   that keeps them in memory, against the native file system reading the same 100 files
//   from a temporary folder (page cache warm after the first pass).
#include "bench/ui/BenchFolders.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FStream.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/SkinRegistration.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/UPlugDialog.h"
#include "ui/skin/UPlugFileSys.h"
#include "ui/skin/tests/FakePlugin.h"
#include "ui/windows/UView.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace lumetra;

constexpr int kControls = 50;
constexpr int kBitmaps = 100;
constexpr int kBitmapBytes = 4096;

class SilentClient : public UDescriptionClient {
public:
    UValue* getValue(const char*) override { return nullptr; }
};

std::string descriptionText()
{
    std::string s = "<skin><templates><template name='Plug' size='0,0,400,200'>";
    const char* kinds[] = {"knob", "slider", "label", "button", "text"};
    for (int i = 0; i < kControls; ++i) {
        const int x = (i % 10) * 40, y = (i / 10) * 40;
        s += std::string("<") + kinds[i % 5] + " name='" + (i % 2 ? "p" : "c") + std::to_string(i) +
             "' title='C' size='" + std::to_string(x) + "," + std::to_string(y) + ",36,20'/>";
    }
    return s + "</template></templates></skin>";
}

void prepare()
{
    static const bool done = [] {
        bench::isolateFolders();
        registerSkin();
        FInitializer::runAll();
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        return true;
    }();
    (void)done;
}

void BM_CreatePlugInViewOf50Controls(benchmark::State& state)
{
    prepare();
    auto* plugin = new testing::FakePlugObject(descriptionText());
    plugin->controller = new testing::FakeController;
    for (int i = 1; i < kControls; i += 2) {
        std::string name = std::to_string(i);
        name.insert(0, 1, 'p');
        plugin->controller->publish(name.c_str(), 1);
    }
    for (auto _ : state) {
        UView* view = createPlugInView(plugin->unknown(), "editor", nullptr);
        benchmark::DoNotOptimize(view);
        view->release();
        plugin->keys.clear();
    }
    plugin->unknown()->release();
    state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_CreatePlugInViewOf50Controls)->Unit(benchmark::kMicrosecond);

void BM_CreatePlugInViewOf50ControlsPeer_PlainWizard(benchmark::State& state)
{
    prepare();
    const std::string text = descriptionText();
    SilentClient client;
    for (auto _ : state) {
        UIWizard wizard;
        wizard.addDescriptionText(text.c_str());
        UView* view = wizard.createView("Plug", &client);
        benchmark::DoNotOptimize(view);
        view->release();
    }
    state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_CreatePlugInViewOf50ControlsPeer_PlainWizard)->Unit(benchmark::kMicrosecond);

std::string bitmapBytes(int seed)
{
    std::string bytes(size_t(kBitmapBytes), '\0');
    for (int i = 0; i < kBitmapBytes; ++i)
        bytes[size_t(i)] = char((i * 31 + seed) & 0xFF);
    return bytes;
}

int64_t readAll(FFileSystem& files, FPath& path)
{
    FStream* stream = files.openFile(&path, kOpenForReading);
    if (!stream)
        return 0;
    char buffer[kBitmapBytes];
    const int64_t got = stream->read(buffer, sizeof buffer);
    benchmark::DoNotOptimize(buffer);
    files.closeFile(stream);
    return got;
}

void BM_Read100BitmapsThroughThePlugIn(benchmark::State& state)
{
    prepare();
    auto* plugin = new testing::FakePlugObject;
    std::vector<FPath> paths;
    for (int i = 0; i < kBitmaps; ++i) {
        const std::string name = "bitmap" + std::to_string(i) + ".bmp";
        plugin->files["/" + name] = bitmapBytes(i);
        paths.emplace_back(name.c_str(), "/", kPathFile);
    }
    UPlugFileSys files(plugin->resources());
    for (auto _ : state) {
        int64_t total = 0;
        for (FPath& path : paths)
            total += readAll(files, path);
        if (total != int64_t(kBitmaps) * kBitmapBytes)
            state.SkipWithError("a bitmap was not read whole");
        plugin->asked.clear();
    }
    plugin->unknown()->release();
    state.SetItemsProcessed(state.iterations() * kBitmaps);
}
BENCHMARK(BM_Read100BitmapsThroughThePlugIn)->Unit(benchmark::kMicrosecond);

void BM_Read100BitmapsPeer_NativeFiles(benchmark::State& state)
{
    prepare();
    const std::filesystem::path folder = std::filesystem::path(std::getenv("TMPDIR")) / "bitmaps";
    std::filesystem::create_directories(folder);
    std::vector<FNPath> paths;
    for (int i = 0; i < kBitmaps; ++i) {
        const std::filesystem::path file = folder / ("bitmap" + std::to_string(i) + ".bmp");
        std::ofstream(file, std::ios::binary) << bitmapBytes(i);
        paths.emplace_back(file.c_str(), kPathFile);
    }
    FNFileSystem& native = FNFileSystem::getNativeFileSystem();
    for (auto _ : state) {
        int64_t total = 0;
        for (FNPath& path : paths)
            total += readAll(native, path);
        if (total != int64_t(kBitmaps) * kBitmapBytes)
            state.SkipWithError("a bitmap was not read whole");
    }
    state.SetItemsProcessed(state.iterations() * kBitmaps);
}
BENCHMARK(BM_Read100BitmapsPeer_NativeFiles)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
