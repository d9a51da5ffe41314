// A bounce of 200 audio events (a quarter second each, 50 ms apart, from one 16-bit stereo
// 44.1 kHz Wave file) into one 60-second file of the same format, against sox joining the
// same 200 pieces, each cut and padded with its gap beforehand (outside the timing), into
// one file: both read and write the same bytes in one process. Each reports "xRealTime":
// seconds of audio per second of work; the ratio of the pair is ours over the peer's.
#include "audio/clips/PAudioClip.h"
#include "audio/editing/openers/MAudioBounce.h"
#include "audio/editing/openers/OpenersRegistration.h"
#include "editors/eventframework/MEditContextHolder.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FInitializer.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/editors/GViewer.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "persistence/files/FPath.h"
#include "project/document/PArrangement.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace lumetra {
namespace {

constexpr int32_t kPieces = 200;
constexpr double kPiece = 0.25;
constexpr double kGap = 0.05;
constexpr double kRate = 44100.0;
constexpr double kSeconds = kPieces * (kPiece + kGap);

std::string dataPath(const std::string& name) { return std::string(LUMETRA_BENCH_DATA_DIR) + "/bounce/" + name; }

// The source: two sines for 60 s, written by sox once.
const std::string& sourceFile()
{
    static const std::string path = [] {
        std::filesystem::create_directories(dataPath("Audio"));
        const std::string name = dataPath("source.wav");
        if (!std::filesystem::exists(name))
            std::system(("sox -n -r 44100 -c 2 -b 16 '" + name + "' synth 60 sine 440 sine 1250 gain -6").c_str());
        return name;
    }();
    return path;
}

// The editor of the project window: one track context, the events selected.
class BenchEditor : public CmObject, public MEditContextHolder {
public:
    BenchEditor(MRoot* root, MAudioTrackEvent* track)
    {
        rootContext_ = new MEditContext(root);
        auto* context = new MEditContext(rootContext_, track);
        addContext(context);
        context->release();
        viewer_ = new GViewer;
        auto* selection = new GSelectionList(viewer_);
        MDataNode* node = track->getNode();
        for (int32_t i = 0; i < node->getEventCount(); ++i)
            selection->add(node->getEvent(i));
        viewer_->setSelection(selection);
    }
    ~BenchEditor() override
    {
        viewer_->release();
        rootContext_->release();
    }
    BenchEditor(const BenchEditor&) = delete;
    BenchEditor& operator=(const BenchEditor&) = delete;
    GViewer* getView() const override { return viewer_; }

private:
    MEditContext* rootContext_ = nullptr;
    GViewer* viewer_ = nullptr;
};

void report(benchmark::State& state)
{
    state.counters["xRealTime"] =
        benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void removeBounced()
{
    for (const auto& entry : std::filesystem::directory_iterator(dataPath("Audio")))
        std::filesystem::remove(entry.path());
}

void BM_Bounce(benchmark::State& state)
{
    static const bool registered = [] {
        registerAudioEditingOpeners();
        FInitializer::runAll();
        return true;
    }();
    (void)registered;
    FNPath where(dataPath("").c_str(), kPathFolder);
    auto* document = new PArrangement(&where);
    MRoot* root = document->getRoot();
    root->setSampleRate(float(kRate));
    root->setRecordBits(16.0f);
    auto* track = new MAudioTrackEvent(root, PortReference(), "Track");
    root->getNode()->addEvent(track);
    FReleasedPtr<FNPath> file(new FNPath(sourceFile().c_str(), kPathFile));
    auto* clip = new PAudioClip(file.get());
    root->getPool()->addMedia(clip);
    for (int32_t i = 0; i < kPieces; ++i) {
        auto* event = new MAudioEvent(clip);
        event->setStart(i * (kPiece + kGap));
        event->setOffset(double(i % 50) * 0.5 * kRate);
        event->setLength(kPiece * kRate);
        track->getNode()->addEvent(event);
    }
    root->setRecordBits(16.0f);
    BenchEditor editor(root, track);
    state.SetLabel("200 segments, 16-bit stereo");
    for (auto _ : state) {
        FReleasedPtr<GAction> action(new GAction("Audio", "Bounce"));
        // Unasked, "Replace events?" gets the safe answer: the events stay.
        if (!bounce(editor, *action, false)) {
            state.SkipWithError("the bounce failed");
            break;
        }
        state.PauseTiming();
        removeBounced();
        state.ResumeTiming();
    }
    clip->release();
    document->release();
    report(state);
}
BENCHMARK(BM_Bounce)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SoxJoin(benchmark::State& state)
{
    // The same pieces, each cut from the same place and padded with its gap.
    std::string inputs;
    for (int32_t i = 0; i < kPieces; ++i) {
        const std::string piece = dataPath("cut-" + std::to_string(i) + ".wav");
        if (!std::filesystem::exists(piece)) {
            const int64_t offset = int64_t(double(i % 50) * 0.5 * kRate);
            const std::string cut = "sox '" + sourceFile() + "' '" + piece + "' trim " + std::to_string(offset) + "s " +
                                    std::to_string(int64_t(kPiece * kRate)) + "s pad 0 " +
                                    std::to_string(int64_t(kGap * kRate)) + "s";
            if (std::system(cut.c_str()) != 0) {
                state.SkipWithError("sox failed (scripts/bootstrap installs it)");
                return;
            }
        }
        inputs += " '" + piece + "'";
    }
    const std::string out = dataPath("joined.wav");
    const std::string command = "sox" + inputs + " '" + out + "'";
    state.SetLabel("sox cut-0.wav ... cut-199.wav out.wav");
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("sox failed");
            break;
        }
        std::filesystem::remove(out);
    }
    report(state);
}
BENCHMARK(BM_SoxJoin)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
} // namespace lumetra

BENCHMARK_MAIN();
