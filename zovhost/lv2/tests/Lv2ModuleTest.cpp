// The LV2 shell's effects as a host calls them, in this process: the module is opened with
// dlopen and asked for plug-ins by the ids its shell lists. Its audio thread (a thread of
// the test in a real-time section) runs four plug-ins, MIDI and the worker's rings included,
// without allocating, locking, waiting or calling the system; the worker answers; state
// chunks restore a plug-in exactly and a damaged or foreign one leaves it as it was;
// parameters show their ports' scales and control outputs and change at block boundaries;
// the latency port reaches the record's initial delay from the switch-on, and the host
// hears of each change.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator calls these for every allocation of the process.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#endif

#include "engine/tests/support/RealTimeInterposer.h"
#include "foundation/object/RealTimeGuard.h"
#include "include/zov2/zov2.h"
#include "persistence/files/tests/TempFolder.h"
#include "zovhost/lv2/Lv2Chunk.h"

namespace lumetra {
namespace {

namespace fs = std::filesystem;

std::atomic<int32_t> gCurrentId{0};
std::atomic<uint64_t> gModuleAllocations{0};
std::atomic<int32_t> gIoChanges{0};

intptr_t master(ZovEffectRecord*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    if (opcode == audioMasterIOChanged)
        gIoChanges.fetch_add(1);
    if (opcode == audioMasterVersion)
        return kZovVersion;
    if (opcode == audioMasterCurrentId)
        return gCurrentId.exchange(0);
    return 0;
}

#if defined(__SANITIZE_ADDRESS__)
// Every allocation of the process passes the sanitizer's allocator, the module's and the
// plug-ins' too.
void countMalloc(const volatile void*, size_t)
{
    if (inRealTimeSection())
        gModuleAllocations.fetch_add(1, std::memory_order_relaxed);
}
void countFree(const volatile void*)
{
    if (inRealTimeSection())
        gModuleAllocations.fetch_add(1, std::memory_order_relaxed);
}
#endif

class Lv2ModuleTest : public ::testing::Test {
protected:
    // One folder of plug-ins for the whole process: the module reads its catalog once.
    static const std::string& plugIns()
    {
        static const std::string folder = [] {
            const char* base = std::getenv("LUMETRA_TEST_TMP");
            const fs::path root = fs::path(base ? base : fs::temp_directory_path().string()) /
                                  ("lv2-module-" + std::to_string(::getpid()));
            fs::remove_all(root);
            fs::create_directories(root / "worker.lv2");
            // The units' descriptions give the units' symbols.
            for (const char* bundle : {"lowpass_iir-swh.lv2", "latency-swh.lv2", "fil4.lv2", "units.lv2"})
                if (fs::exists(fs::path("/usr/lib/lv2") / bundle / "manifest.ttl"))
                    fs::create_directory_symlink(fs::path("/usr/lib/lv2") / bundle, root / bundle);
            // The calf Monosynth alone: calf's bundle holds some fifty plug-ins.
            const fs::path calf = "/usr/lib/lv2/calf.lv2";
            if (fs::exists(calf / "calf.so") && fs::exists(calf / "Monosynth.ttl")) {
                fs::create_directories(root / "monosynth.lv2");
                std::ofstream(root / "monosynth.lv2/manifest.ttl")
                    << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                       "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                       "<http://calf.sourceforge.net/plugins/Monosynth> a lv2:Plugin ;\n"
                       "    lv2:binary <file://" << (calf / "calf.so").string() << "> ;\n"
                       "    rdfs:seeAlso <file://" << (calf / "Monosynth.ttl").string() << "> .\n";
            }
            fs::copy_file(LV2_WORKER, root / "worker.lv2/worker.so");
            std::ofstream(root / "worker.lv2/manifest.ttl")
                << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                   "<urn:lumetra:test:worker> a lv2:Plugin ; lv2:binary <worker.so> ; doap:name \"Worker Test\" ;\n"
                   "  lv2:requiredFeature <http://lv2plug.in/ns/ext/worker#schedule> ;\n"
                   "  lv2:extensionData <http://lv2plug.in/ns/ext/worker#interface> ;\n"
                   "  lv2:port [ a lv2:AudioPort , lv2:OutputPort ; lv2:index 0 ; lv2:symbol \"out\" ; lv2:name \"Out\" ] .\n";
            return root.string();
        }();
        return folder;
    }

    void SetUp() override
    {
        fs::create_directories(folder / "data");
        for (const char* bundle : {"lowpass_iir-swh.lv2", "latency-swh.lv2", "fil4.lv2"})
            if (!fs::exists(fs::path(plugIns()) / bundle))
                missing = true;
        if (missing)
            return;
        ::setenv("LV2_PATH", plugIns().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (folder / "data").c_str(), 1);
        // The module keeps its catalog for the process: one process, one folder of plug-ins.
        static void* module = ::dlopen(LV2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << ::dlerror();
        entry = reinterpret_cast<ZovMainProc>(::dlsym(module, kZovMainName));
        ASSERT_NE(entry, nullptr);
        gCurrentId = 0;
        ZovEffectRecord* shell = entry(&master);
        ASSERT_NE(shell, nullptr);
        ASSERT_EQ(shell->dispatcher(shell, effGetPlugCategory, 0, 0, nullptr, 0.0f), kPlugCategShell);
        for (;;) {
            char name[64] = {};
            const int32_t id = int32_t(shell->dispatcher(shell, effShellGetNextPlugin, 0, 0, name, 0.0f));
            if (id == 0)
                break;
            ids[name] = id;
        }
        shell->dispatcher(shell, effClose, 0, 0, nullptr, 0.0f);
    }

    bool skipped()
    {
        const char* v = std::getenv("LUMETRA_REQUIRE_SMOKE");
        if (missing && v && *v && std::string(v) != "0")
            ADD_FAILURE() << "the LV2 plug-ins the test needs are not installed (scripts/bootstrap installs them)";
        return missing;
    }

    // An opened, active effect at 44.1 kHz and 256-frame blocks.
    ZovEffectRecord* open(const std::string& name)
    {
        EXPECT_EQ(ids.count(name), 1u) << name;
        gCurrentId = ids[name];
        ZovEffectRecord* r = entry(&master);
        EXPECT_NE(r, nullptr) << name;
        if (!r)
            return nullptr;
        EXPECT_EQ(r->uniqueID, ids[name]);
        r->dispatcher(r, effSetSampleRate, 0, 0, nullptr, 44100.0f);
        r->dispatcher(r, effSetBlockSize, 0, kBlock, nullptr, 0.0f);
        r->dispatcher(r, effOpen, 0, 0, nullptr, 0.0f);
        r->dispatcher(r, effMainsChanged, 0, 1, nullptr, 0.0f);
        return r;
    }
    static void close(ZovEffectRecord* r)
    {
        r->dispatcher(r, effMainsChanged, 0, 0, nullptr, 0.0f);
        r->dispatcher(r, effClose, 0, 0, nullptr, 0.0f);
    }
    static std::string text(ZovEffectRecord* r, int32_t opcode, int32_t index)
    {
        char buffer[128] = {};
        r->dispatcher(r, opcode, index, 0, buffer, 0.0f);
        return buffer;
    }
    static int32_t parameter(ZovEffectRecord* r, const std::string& name)
    {
        for (int32_t i = 0; i < r->numParams; ++i)
            if (text(r, effGetParamName, i) == name)
                return i;
        ADD_FAILURE() << "no parameter " << name;
        return 0;
    }
    static std::vector<uint8_t> chunk(ZovEffectRecord* r)
    {
        void* data = nullptr;
        const intptr_t size = r->dispatcher(r, effGetChunk, 0, 0, &data, 0.0f);
        const auto* bytes = static_cast<const uint8_t*>(data);
        return size > 0 && bytes ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>();
    }
    // Blocks of a sine through the effect; the output of the last one.
    static std::vector<float> run(ZovEffectRecord* r, int blocks, float level = 0.5f)
    {
        std::vector<std::vector<float>> in(2, std::vector<float>(kBlock)), out(2, std::vector<float>(kBlock));
        float* ins[2] = {in[0].data(), in[1].data()};
        float* outs[2] = {out[0].data(), out[1].data()};
        for (int b = 0; b < blocks; ++b) {
            for (int f = 0; f < kBlock; ++f)
                in[0][size_t(f)] = in[1][size_t(f)] = level * float(std::sin(0.05 * (b * kBlock + f)));
            r->processReplacing(r, ins, outs, kBlock);
        }
        return out[0];
    }

    static constexpr int32_t kBlock = 256;
    testing::TempFolder folder;
    bool missing = false;
    ZovMainProc entry = nullptr;
    std::map<std::string, int32_t> ids;
};

ZovMidiEvent midiEvent(int32_t frame, uint8_t status, uint8_t key, uint8_t velocity)
{
    ZovMidiEvent e{};
    e.type = kZovMidiType;
    e.byteSize = sizeof e;
    e.deltaFrames = frame;
    e.midiData[0] = char(status);
    e.midiData[1] = char(key);
    e.midiData[2] = char(velocity);
    return e;
}

// Notes given to an instrument with a block longer than the plug-in's own are played on
// their frame in whichever piece of the block holds it, exactly as the same notes in blocks
// of the plug-in's length; a run that does not happen plays none of its notes later.
TEST_F(Lv2ModuleTest, InstrumentNotesLandOnTheirFrameAcrossSplitBlocksAndSkippedRuns)
{
    if (skipped())
        GTEST_SKIP() << "the LV2 plug-ins the test needs are not installed";
    if (ids.count("Calf Monosynth") == 0) {
        const char* v = std::getenv("LUMETRA_REQUIRE_SMOKE");
        if (v && *v && std::string(v) != "0")
            FAIL() << "Calf Monosynth is not installed (scripts/bootstrap installs calf-plugins)";
        GTEST_SKIP() << "Calf Monosynth (calf-plugins) is not installed";
    }
    struct Note {
        int32_t frame;
        uint8_t status, key, velocity;
    };
    // In 1024-frame blocks split into four 256-frame pieces: the first note in the block's
    // third piece, its end in the next block's second, the second note on the last frame of
    // a second piece.
    const std::vector<Note> notes = {{700, 0x90, 69, 100}, {1100, 0x80, 69, 0}, {1535, 0x90, 76, 90},
                                     {2500, 0x80, 76, 0}};
    constexpr int32_t kLong = 4 * kBlock;
    constexpr int32_t kTotal = 4 * kLong;
    const auto render = [&](int32_t block) {
        ZovEffectRecord* synth = open("Calf Monosynth");
        std::vector<float> heard;
        if (!synth)
            return heard;
        std::vector<std::vector<float>> out(2, std::vector<float>(size_t(block)));
        float* outs[2] = {out[0].data(), out[1].data()};
        for (int32_t at = 0; at < kTotal; at += block) {
            std::vector<ZovMidiEvent> events;
            for (const Note& n : notes)
                if (n.frame >= at && n.frame < at + block)
                    events.push_back(midiEvent(n.frame - at, n.status, n.key, n.velocity));
            std::vector<char> list(sizeof(ZovEvents) + events.size() * sizeof(ZovEvent*));
            auto* zovEvents = reinterpret_cast<ZovEvents*>(list.data());
            zovEvents->numEvents = int32_t(events.size());
            for (size_t i = 0; i < events.size(); ++i)
                zovEventList(zovEvents)[i] = reinterpret_cast<ZovEvent*>(&events[i]);
            if (!events.empty())
                synth->dispatcher(synth, effProcessEvents, 0, 0, zovEvents, 0.0f);
            synth->processReplacing(synth, nullptr, outs, block);
            heard.insert(heard.end(), out[0].begin(), out[0].end());
        }
        close(synth);
        return heard;
    };
    const std::vector<float> single = render(kBlock);
    const std::vector<float> split = render(kLong);
    ASSERT_EQ(single.size(), size_t(kTotal));
    EXPECT_EQ(split, single) << "the notes of a split block moved";
    // Silent before the first note, sounding within the synth's own 64-frame step of it.
    const auto onset = [&](const std::vector<float>& heard, size_t from) {
        for (size_t f = from; f < heard.size(); ++f)
            if (std::fabs(heard[f]) > 1e-5f)
                return f;
        return heard.size();
    };
    const size_t first = onset(split, 0);
    EXPECT_GE(first, 700u);
    EXPECT_LT(first, 700u + 64u);

    // A note given to a run that the plug-in skips (switched off between the events and the
    // run) is not played when the runs go on; its note-off still reaches the synth.
    ZovEffectRecord* synth = open("Calf Monosynth");
    ASSERT_NE(synth, nullptr);
    std::vector<std::vector<float>> out(2, std::vector<float>(size_t(kLong)));
    float* outs[2] = {out[0].data(), out[1].data()};
    ZovMidiEvent on = midiEvent(10, 0x90, 60, 100);
    ZovEvents one{};
    one.numEvents = 1;
    one.events[0] = reinterpret_cast<ZovEvent*>(&on);
    synth->dispatcher(synth, effProcessEvents, 0, 0, &one, 0.0f);
    synth->dispatcher(synth, effMainsChanged, 0, 0, nullptr, 0.0f);
    synth->processReplacing(synth, nullptr, outs, kLong);
    synth->dispatcher(synth, effMainsChanged, 0, 1, nullptr, 0.0f);
    float peak = 0.0f;
    for (int b = 0; b < 4; ++b) {
        synth->processReplacing(synth, nullptr, outs, kLong);
        for (const float v : out[0])
            peak = std::max(peak, std::fabs(v));
    }
    EXPECT_EQ(peak, 0.0f) << "a skipped run's note played late";
    close(synth);
}

TEST_F(Lv2ModuleTest, TheAudioThreadRunsPlugInsWithoutAllocatingLockingOrWaiting)
{
    if (skipped())
        GTEST_SKIP() << "the LV2 plug-ins the test needs are not installed";
    ZovEffectRecord* lowpass = open("Glame Lowpass Filter");
    ZovEffectRecord* eq = open("x42-eq - Parametric Equalizer Stereo");
    ZovEffectRecord* latency = open("Artificial latency");
    ZovEffectRecord* worker = open("Worker Test");
    ASSERT_TRUE(lowpass && eq && latency && worker);
    eq->setParameter(eq, parameter(eq, "Gain 1"), 0.75f);
    // The guard sees what it is meant to see.
    ASSERT_TRUE(interposerCounts());
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_install_malloc_and_free_hooks(&countMalloc, &countFree);
    {
        const RealTimeSection section;
        void* volatile probe = std::malloc(16);
        std::free(probe);
    }
    ASSERT_EQ(gModuleAllocations.load(), 2u);
#endif
    resetInterposedCounts();
    gModuleAllocations = 0;
    std::thread audio([&] {
        std::vector<std::vector<float>> buffers(2, std::vector<float>(kBlock, 0.25f));
        float* io[2] = {buffers[0].data(), buffers[1].data()};
        ZovMidiEvent note{};
        note.type = kZovMidiType;
        note.byteSize = 24;
        note.midiData[0] = char(0x90);
        note.midiData[1] = 60;
        note.midiData[2] = 100;
        ZovEvents events{};
        events.numEvents = 1;
        events.events[0] = reinterpret_cast<ZovEvent*>(&note);
        for (int b = 0; b < 200; ++b) {
            const RealTimeSection section;
            note.deltaFrames = b % kBlock;
            for (ZovEffectRecord* r : {lowpass, eq, latency}) {
                r->dispatcher(r, effProcessEvents, 0, 0, &events, 0.0f);
                r->processReplacing(r, io, io, kBlock);
            }
            // Its request goes to the worker's ring, its answer comes back through the other.
            worker->processReplacing(worker, nullptr, io, kBlock);
            // A parameter set from another thread meanwhile reaches the port at the next block.
            eq->setParameter(eq, 3, float(b % 2));
        }
    });
    audio.join();
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
    EXPECT_EQ(gModuleAllocations.load(), 0u) << "allocations or frees on the audio thread";
#endif
    const InterposedCounts counts = interposedCounts();
    EXPECT_EQ(counts.locks, 0u);
    EXPECT_EQ(counts.waits, 0u);
    EXPECT_EQ(counts.systemCalls, 0u);
    for (ZovEffectRecord* r : {lowpass, eq, latency, worker})
        close(r);
}

TEST_F(Lv2ModuleTest, ParametersShowTheirPortsScalesAndControlOutputs)
{
    if (skipped())
        GTEST_SKIP() << "the LV2 plug-ins the test needs are not installed";
    ZovEffectRecord* lowpass = open("Glame Lowpass Filter");
    ZovEffectRecord* eq = open("x42-eq - Parametric Equalizer Stereo");
    ASSERT_TRUE(lowpass && eq);
    EXPECT_EQ(lowpass->numInputs, 1);
    EXPECT_EQ(eq->numInputs, 2);
    EXPECT_EQ(eq->numOutputs, 2);
    // An integer port from 1 to 10: the bounds, and the steps one below and above a value.
    const int32_t stages = parameter(lowpass, "Stages(2 poles per stage)");
    const struct {
        float set;
        const char* shown;
    } steps[] = {{0.0f, "1"}, {1.0f, "10"}, {2.0f / 9.0f, "3"}, {1.0f / 9.0f, "2"}, {3.0f / 9.0f, "4"}};
    for (const auto& s : steps) {
        lowpass->setParameter(lowpass, stages, s.set);
        EXPECT_EQ(text(lowpass, effGetParamDisplay, stages), s.shown) << s.set;
    }
    // The cutoff is logarithmic over a range given per rate, in Hz.
    const int32_t cutoff = parameter(lowpass, "Cutoff Frequency");
    lowpass->setParameter(lowpass, cutoff, 0.0f);
    EXPECT_EQ(text(lowpass, effGetParamDisplay, cutoff), "4.41");
    lowpass->setParameter(lowpass, cutoff, 0.5f);
    EXPECT_NEAR(std::atof(text(lowpass, effGetParamDisplay, cutoff).c_str()), std::sqrt(4.41 * 19845.0), 1.0);
    EXPECT_NEAR(lowpass->getParameter(lowpass, cutoff), 0.5f, 1e-6f);
    // A toggle shows On and Off; the gain shows its unit.
    const int32_t lowPass = parameter(eq, "Lowpass");
    eq->setParameter(eq, lowPass, 1.0f);
    EXPECT_EQ(text(eq, effGetParamDisplay, lowPass), "On");
    eq->setParameter(eq, lowPass, 0.4f);
    EXPECT_EQ(text(eq, effGetParamDisplay, lowPass), "Off");
    EXPECT_EQ(text(eq, effGetParamLabel, parameter(eq, "Gain 1")), "dB");
    // The equaliser's peak meter is an output: read back after a run, not automatable.
    const int32_t peak = parameter(eq, "Peak");
    EXPECT_EQ(eq->dispatcher(eq, effCanBeAutomated, peak, 0, nullptr, 0.0f), 0);
    run(eq, 8, 0.5f);
    const double shown = std::atof(text(eq, effGetParamDisplay, peak).c_str());
    EXPECT_NEAR(shown, 20.0 * std::log10(0.5), 1.0) << text(eq, effGetParamDisplay, peak);
    close(lowpass);
    close(eq);
}

// A parameter the host sets between blocks (as automation does) reaches the plug-in at the
// next block's start: the block before is as if nothing changed, the one after is not.
TEST_F(Lv2ModuleTest, AParameterChangeReachesThePlugInAtTheNextBlock)
{
    if (skipped())
        GTEST_SKIP() << "the LV2 plug-ins the test needs are not installed";
    ZovEffectRecord* steady = open("Glame Lowpass Filter");
    ZovEffectRecord* changed = open("Glame Lowpass Filter");
    ASSERT_TRUE(steady && changed);
    const int32_t cutoff = parameter(steady, "Cutoff Frequency");
    for (ZovEffectRecord* r : {steady, changed})
        r->setParameter(r, cutoff, 0.5f);
    std::vector<float> in(kBlock), a(kBlock), b(kBlock);
    for (int block = 0; block < 4; ++block) {
        for (int f = 0; f < kBlock; ++f)
            in[size_t(f)] = 0.5f * float(std::sin(0.3 * (block * kBlock + f)));
        float* ins[1] = {in.data()};
        float* outA[1] = {a.data()};
        float* outB[1] = {b.data()};
        steady->processReplacing(steady, ins, outA, kBlock);
        changed->processReplacing(changed, ins, outB, kBlock);
        if (block < 2) {
            EXPECT_EQ(a, b) << "block " << block << " is as before the change";
        } else {
            EXPECT_NE(a[0], b[0]) << "block " << block << " starts with the new value";
        }
        if (block == 1)
            changed->setParameter(changed, cutoff, 0.1f);
    }
    close(steady);
    close(changed);
}

// The worker answers a request the plug-in made in its run; the answer reaches the plug-in
// before a later run, on the audio thread's side of the rings.
TEST_F(Lv2ModuleTest, TheWorkerAnswersBeforeALaterRun)
{
    if (skipped())
        GTEST_SKIP() << "the LV2 plug-ins the test needs are not installed";
    ZovEffectRecord* r = open("Worker Test");
    ASSERT_TRUE(r);
    std::vector<float> out(kBlock, -1.0f);
    float* outs[1] = {out.data()};
    r->processReplacing(r, nullptr, outs, kBlock);
    EXPECT_EQ(out[0], 0.0f) << "no answer can have come before the first run asked";
    // The worker thread polls: runs go on until its answer is there, within a generous bound.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (out[0] == 0.0f && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        r->processReplacing(r, nullptr, outs, kBlock);
    }
    EXPECT_EQ(out[0], 1.0f) << "one answer, delivered once";
    for (int i = 0; i < 10; ++i)
        r->processReplacing(r, nullptr, outs, kBlock);
    EXPECT_EQ(out[kBlock - 1], 1.0f);
    close(r);
}

TEST_F(Lv2ModuleTest, TheLatencyPortBecomesTheInitialDelay)
{
    if (skipped())
        GTEST_SKIP() << "the LV2 plug-ins the test needs are not installed";
    gIoChanges = 0;
    ZovEffectRecord* latency = open("Artificial latency");
    ASSERT_TRUE(latency);
    // Known from the switch-on, before the host runs it: the default 2500 ms.
    EXPECT_EQ(latency->initialDelay, 110250);
    EXPECT_EQ(gIoChanges, 1);
    latency->setParameter(latency, parameter(latency, "Delay (ms)"), 0.001f); // 10 ms
    run(latency, 1);
    EXPECT_EQ(latency->initialDelay, 441);
    EXPECT_EQ(gIoChanges, 2);
    run(latency, 2);
    EXPECT_EQ(gIoChanges, 2) << "an unchanged delay is told again";
    const std::vector<uint8_t> tenMs = chunk(latency);
    latency->setParameter(latency, parameter(latency, "Delay (ms)"), 0.0f);
    run(latency, 1);
    EXPECT_EQ(latency->initialDelay, 0);
    EXPECT_EQ(gIoChanges, 3);
    // A saved state sets its delay at once.
    latency->dispatcher(latency, effSetChunk, 0, intptr_t(tenMs.size()), const_cast<uint8_t*>(tenMs.data()), 0.0f);
    EXPECT_EQ(latency->initialDelay, 441);
    EXPECT_EQ(gIoChanges, 4);
    close(latency);
}

TEST_F(Lv2ModuleTest, ChunksRestoreExactlyOlderVersionsAreTakenAndDamagedOnesChangeNothing)
{
    if (skipped())
        GTEST_SKIP() << "the LV2 plug-ins the test needs are not installed";
    ZovEffectRecord* eq = open("x42-eq - Parametric Equalizer Stereo");
    ZovEffectRecord* lowpass = open("Glame Lowpass Filter");
    ASSERT_TRUE(eq && lowpass);
    const int32_t gain = parameter(eq, "Gain 1");
    eq->setParameter(eq, gain, 0.75f);
    const std::vector<uint8_t> saved = chunk(eq);
    ASSERT_FALSE(saved.empty());
    run(eq, 4);
    eq->setParameter(eq, gain, 0.25f);
    ASSERT_EQ(eq->dispatcher(eq, effSetChunk, 0, intptr_t(saved.size()), const_cast<uint8_t*>(saved.data()), 0.0f), 1);
    EXPECT_FLOAT_EQ(eq->getParameter(eq, gain), 0.75f);
    EXPECT_EQ(chunk(eq), saved);

    // Refused, each leaving the plug-in as it was: cut short, one more byte, another plug-in's
    // chunk, the chunk of a newer version than the one installed (minor or micro).
    std::vector<std::vector<uint8_t>> damaged;
    damaged.emplace_back(saved.begin(), saved.end() - 1);
    damaged.push_back(saved);
    damaged.back().push_back(0);
    lv2::Chunk parsed;
    ASSERT_TRUE(lv2::readChunk(saved.data(), saved.size(), parsed));
    ASSERT_FALSE(parsed.controls.empty());
    damaged.push_back(chunk(lowpass));
    for (const auto& [minor, micro] : {std::pair{parsed.minorVersion + 1, 0u}, {parsed.minorVersion, parsed.microVersion + 1}}) {
        lv2::Chunk newer = parsed;
        newer.minorVersion = minor;
        newer.microVersion = micro;
        damaged.push_back(lv2::writeChunk(newer));
    }
    eq->setParameter(eq, gain, 0.5f);
    const std::vector<uint8_t> kept = chunk(eq);
    for (size_t i = 0; i < damaged.size(); ++i) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(eq->dispatcher(eq, effSetChunk, 0, intptr_t(damaged[i].size()), damaged[i].data(), 0.0f), 0) << i;
        EXPECT_NE(::testing::internal::GetCapturedStderr(), "") << "a refusal is said: " << i;
        EXPECT_EQ(chunk(eq), kept) << i;
    }

    // Taken whole: the settings of the version installed, or of an older one (an update keeps
    // them: LV2's minor and micro versions only grow with compatible changes).
    ASSERT_GT(parsed.minorVersion, 0u);
    for (const auto& [minor, micro] : {std::pair{parsed.minorVersion, parsed.microVersion},
                                       {parsed.minorVersion - 1, parsed.microVersion + 7}}) {
        lv2::Chunk older = parsed;
        older.minorVersion = minor;
        older.microVersion = micro;
        std::vector<uint8_t> bytes = lv2::writeChunk(older);
        eq->setParameter(eq, gain, 0.25f);
        EXPECT_EQ(eq->dispatcher(eq, effSetChunk, 0, intptr_t(bytes.size()), bytes.data(), 0.0f), 1) << minor << "." << micro;
        EXPECT_FLOAT_EQ(eq->getParameter(eq, gain), 0.75f) << minor << "." << micro;
        EXPECT_EQ(chunk(eq), saved) << minor << "." << micro;
    }

    // Taken in part: a control this version lacks is passed over, one outside its range is
    // brought to the range's edge, every other control comes back, and each is said.
    std::vector<float> values;
    for (int32_t p = 0; p < eq->numParams; ++p)
        values.push_back(eq->getParameter(eq, p));
    lv2::Chunk partial = parsed;
    bool found = false;
    for (auto& [symbol, value] : partial.controls)
        if (symbol == "gain1") {
            value = 1e6f;
            found = true;
        }
    ASSERT_TRUE(found);
    partial.controls.emplace_back("nothing", 1.0f);
    const std::vector<uint8_t> bytes = lv2::writeChunk(partial);
    for (int32_t p = 0; p < eq->numParams; ++p)
        if (eq->dispatcher(eq, effCanBeAutomated, p, 0, nullptr, 0.0f) == 1)
            eq->setParameter(eq, p, values[size_t(p)] > 0.5f ? 0.1f : 0.9f);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(eq->dispatcher(eq, effSetChunk, 0, intptr_t(bytes.size()), const_cast<uint8_t*>(bytes.data()), 0.0f), 1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("\"nothing\""), std::string::npos) << said;
    EXPECT_NE(said.find("\"gain1\""), std::string::npos) << said;
    for (int32_t p = 0; p < eq->numParams; ++p) {
        if (eq->dispatcher(eq, effCanBeAutomated, p, 0, nullptr, 0.0f) == 1) {
            EXPECT_FLOAT_EQ(eq->getParameter(eq, p), p == gain ? 1.0f : values[size_t(p)]) << p;
        }
    }
    close(eq);
    close(lowpass);
}

} // namespace
} // namespace lumetra
