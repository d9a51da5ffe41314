// A chain of 8 LV2 effects (swh and x42) on 64 stereo channels at 48 kHz and 256-frame
// blocks: one block through the LV2 shell's ZOV 2 records, as a mixer strip calls them (in
// place, mono effects on the left channel), against the same plug-ins, settings and buffers
// run by a bare lilv loop (ping-pong buffers, ports connected once). Counter "share" is the
// part of a block's duration the block takes; the ratio of the two times is the shell's cost.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "include/zov2/zov2.h"

namespace {

constexpr int kChannels = 64;
// 256 frames at 48 kHz last about 5.33 ms, the time that "share" is measured against.
constexpr int kFrames = 256;
constexpr double kRate = 48000.0;

// Names one effect twice, because the two chains look it up differently: the bare loop by uri, the
// shell by name. Both must mean the same plug-in or the two times cannot be compared.
struct Stage {
    const char* uri;
    const char* name; // as the shell lists it
};
// Processing order, first to last. The even number of stages matters to BareChain::block, which
// swaps buffer pairs at each stage and so ends on the pair it began with.
const Stage kChain[] = {
    {"http://plugin.org.uk/swh-plugins/highpass_iir", "Glame Highpass Filter"},
    {"http://gareus.org/oss/lv2/fil4#stereo", "x42-eq - Parametric Equalizer Stereo"},
    {"http://plugin.org.uk/swh-plugins/lowpass_iir", "Glame Lowpass Filter"},
    {"http://gareus.org/oss/lv2/darc#stereo", "x42-comp - Dynamic Compressor Stereo"},
    {"http://plugin.org.uk/swh-plugins/amp", "Simple amplifier"},
    {"http://gareus.org/oss/lv2/balance", "Stereo Balance Control"},
    {"http://gareus.org/oss/lv2/fil4#mono", "x42-eq - Parametric Equalizer Mono"},
    {"http://gareus.org/oss/lv2/dpl#stereo", "x42-dpl - Digital Peak Limiter Stereo"},
};

// A sine of amplitude 0.3 whose pitch rises with the channel number, advancing 0.01 * (channel +
// 1) radians per frame. Channel 0 is about 76 Hz and channel 64, the right side of the last strip,
// about 4966 Hz.
std::vector<float> signal(int channel)
{
    std::vector<float> s(kFrames);
    for (int f = 0; f < kFrames; ++f)
        s[size_t(f)] = 0.3f * float(std::sin(0.01 * (channel + 1) * f));
    return s;
}

// ---- through the shell --------------------------------------------------------------------

std::atomic<int32_t> gId{0};
// The host callback. The exchange hands out a wanted id once and leaves 0, so a later question
// gets 0 until another id is stored. Other opcodes are answered with 0.
intptr_t master(ZovEffectRecord*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? kZovVersion : opcode == audioMasterCurrentId ? gId.exchange(0) : 0;
}

// Holds one record per stage and channel, 64 times 8, so no two channels share plug-in state. ok
// turns true at the very end of the constructor, so any early return leaves it false and the
// benchmark is skipped.
struct ShellChain {
    std::vector<std::vector<ZovEffectRecord*>> records; // per channel
    std::vector<std::vector<float>> left, right;
    bool ok = false;

    ShellChain()
    {
        // The library stays loaded after the constructor, because the records call into it for
        // each block.
        void* module = ::dlopen(LV2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        auto entry = module ? reinterpret_cast<ZovMainProc>(::dlsym(module, kZovMainName)) : nullptr;
        if (!entry)
            return;
        // gId is still 0 here, so the entry yields the shell itself, which can list its plug-ins,
        // and not one of them.
        ZovEffectRecord* shell = entry(&master);
        std::map<std::string, int32_t> ids;
        // The shell writes a name into the buffer and returns its id, and an id of 0 ends the
        // list. Clearing the buffer between calls keeps the tail of a longer name from surviving
        // into the next.
        for (char name[64] = {};; std::memset(name, 0, sizeof name)) {
            const int32_t id = int32_t(shell->dispatcher(shell, effShellGetNextPlugin, 0, 0, name, 0.0f));
            if (id == 0)
                break;
            // If two plug-ins share a name, the one listed last wins.
            ids[name] = id;
        }
        shell->dispatcher(shell, effClose, 0, 0, nullptr, 0.0f);
        for (int c = 0; c < kChannels; ++c) {
            records.emplace_back();
            for (const Stage& stage : kChain) {
                if (!ids.count(stage.name)) {
                    std::fprintf(stderr, "no LV2 plug-in \"%s\"\n", stage.name);
                    return;
                }
                // Must be set right before the entry call, during which the library asks the
                // callback which plug-in to create.
                gId = ids[stage.name];
                ZovEffectRecord* r = entry(&master);
                // Rate and block size are given before the effect is opened, and processing is
                // switched on last, when both are known.
                r->dispatcher(r, effSetSampleRate, 0, 0, nullptr, float(kRate));
                r->dispatcher(r, effSetBlockSize, 0, kFrames, nullptr, 0.0f);
                r->dispatcher(r, effOpen, 0, 0, nullptr, 0.0f);
                r->dispatcher(r, effMainsChanged, 0, 1, nullptr, 0.0f);
                records.back().push_back(r);
            }
            left.push_back(signal(c));
            right.push_back(signal(c + 1));
        }
        ok = true;
    }
    void block()
    {
        for (int c = 0; c < kChannels; ++c) {
            // The same two pointers serve as input and output, so each stage reads what the stage
            // before it wrote. The result also stays in place as the input of the next block, as
            // the signal is not written anew.
            float* io[2] = {left[size_t(c)].data(), right[size_t(c)].data()};
            for (ZovEffectRecord* r : records[size_t(c)])
                r->processReplacing(r, io, io, kFrames);
        }
    }
};

// ---- the bare loop ------------------------------------------------------------------------

std::map<std::string, LV2_URID> gUrids;
// Returns the number already given to a URI, or adds it with the next one. The size is read before
// the insertion, so the first URI gets 1, and 0 is never handed out.
LV2_URID mapUri(LV2_URID_Map_Handle, const char* uri) { return gUrids.emplace(uri, LV2_URID(gUrids.size() + 1)).first->second; }

// Runs the same stages directly on lilv. The options, control values and atom buffers are passed
// to the plug-ins by address, so they live in this object and must stay where they are while the
// instances run.
struct BareChain {
    // One plug-in with its port data. controls, atoms and atomInput are indexed by port number,
    // with unused entries for ports of other kinds, while ins and outs list the numbers of the
    // audio ports in order.
    struct Instance {
        LilvInstance* instance;
        std::vector<float> controls;
        std::vector<std::vector<uint64_t>> atoms; // with the port each belongs to
        std::vector<bool> atomInput;
        std::vector<uint32_t> ins, outs;
    };
    LilvWorld* world = lilv_world_new();
    LV2_URID_Map map{nullptr, &mapUri};
    // Members and not locals, because the options below hold pointers to them.
    int32_t minBlock = 1, maxBlock = kFrames, sequence = 8192;
    float rate = float(kRate);
    std::vector<LV2_Options_Option> options;
    std::vector<std::vector<Instance>> chains;
    // Per channel: two stereo buffer pairs the stages alternate between.
    std::vector<std::vector<std::vector<float>>> buffers;
    LV2_URID sequenceType = 0, chunkType = 0;
    bool ok = false;

    BareChain()
    {
        lilv_world_load_all(world);
        const LV2_URID intType = mapUri(nullptr, LV2_ATOM__Int);
        // Each entry gives a key, a size of 4 bytes, a type and the address of the value. The
        // entry of zeros ends the list.
        options = {{LV2_OPTIONS_INSTANCE, 0, mapUri(nullptr, "http://lv2plug.in/ns/ext/buf-size#minBlockLength"), 4, intType, &minBlock},
                   {LV2_OPTIONS_INSTANCE, 0, mapUri(nullptr, "http://lv2plug.in/ns/ext/buf-size#maxBlockLength"), 4, intType, &maxBlock},
                   {LV2_OPTIONS_INSTANCE, 0, mapUri(nullptr, "http://lv2plug.in/ns/ext/buf-size#sequenceSize"), 4, intType, &sequence},
                   {LV2_OPTIONS_INSTANCE, 0, mapUri(nullptr, "http://lv2plug.in/ns/ext/parameters#sampleRate"), 4,
                    mapUri(nullptr, LV2_ATOM__Float), &rate},
                   {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        sequenceType = mapUri(nullptr, LV2_ATOM__Sequence);
        chunkType = mapUri(nullptr, LV2_ATOM__Chunk);
        LV2_Feature mapF{LV2_URID__map, &map}, optionsF{LV2_OPTIONS__options, options.data()},
            bounded{"http://lv2plug.in/ns/ext/buf-size#boundedBlockLength", nullptr};
        const LV2_Feature* features[] = {&mapF, &optionsF, &bounded, nullptr};
        LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
        LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
        LilvNode* atom = lilv_new_uri(world, LV2_ATOM__AtomPort);
        LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
        for (int c = 0; c < kChannels; ++c) {
            // Buffers 0 and 1 start with the same signals as the shell's left and right. Buffers 2
            // and 3 are the second pair, silent until the first stage writes to it.
            buffers.push_back({signal(c), signal(c + 1), std::vector<float>(kFrames), std::vector<float>(kFrames)});
            chains.emplace_back();
            for (const Stage& stage : kChain) {
                LilvNode* uri = lilv_new_uri(world, stage.uri);
                const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
                lilv_node_free(uri);
                if (!plugin)
                    return;
                // A plug-in that is not found or cannot be instantiated ends the constructor with
                // ok still false.
                Instance in{lilv_plugin_instantiate(plugin, kRate, features), {}, {}, {}, {}, {}};
                if (!in.instance)
                    return;
                const uint32_t ports = lilv_plugin_get_num_ports(plugin);
                // Sized for all ports before any is connected, since growing the vector later
                // would move the values away from the connected addresses.
                in.controls.assign(ports, 0.0f);
                in.atoms.resize(ports);
                in.atomInput.assign(ports, false);
                for (uint32_t p = 0; p < ports; ++p) {
                    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
                    const bool isInput = lilv_port_is_a(plugin, port, input);
                    if (lilv_port_is_a(plugin, port, audio)) {
                        (isInput ? in.ins : in.outs).push_back(p);
                    } else if (lilv_port_is_a(plugin, port, control)) {
                        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
                        lilv_port_get_range(plugin, port, &def, &min, &max);
                        // The port's default, or its minimum when there is no default, or 0 when
                        // there is neither.
                        in.controls[p] = def ? lilv_node_as_float(def) : min ? lilv_node_as_float(min) : 0.0f;
                        // lilv_port_get_range gives these nodes to the caller, and lilv_node_free
                        // accepts the null ones.
                        lilv_node_free(def);
                        lilv_node_free(min);
                        lilv_node_free(max);
                        lilv_instance_connect_port(in.instance, p, &in.controls[p]);
                    } else if (lilv_port_is_a(plugin, port, atom)) {
                        // 8192 bytes as 1024 words of 64 bits, which gives the buffer the 8-byte
                        // alignment atoms need.
                        in.atoms[p].assign(size_t(sequence) / 8, 0);
                        in.atomInput[p] = isInput;
                        // Control and atom ports are connected once, here. Audio ports are left to
                        // block(), because their buffers change from stage to stage.
                        lilv_instance_connect_port(in.instance, p, in.atoms[p].data());
                    }
                }
                // The shell sets per-rate ranges from the rate; the swh filters' cutoff defaults
                // are fractions of it there too.
                if (std::strstr(stage.uri, "_iir"))
                    in.controls[0] *= float(kRate);
                // Activated after the control values are final. A value changed after its port was
                // connected still counts, as the plug-in reads it through the address.
                lilv_instance_activate(in.instance);
                // Moving a vector keeps its heap storage, so the addresses connected above stay
                // valid, also when the outer vector grows and moves its instances. A copy would
                // leave the ports pointing at the old storage.
                chains.back().push_back(std::move(in));
            }
        }
        for (LilvNode* n : {audio, control, atom, input})
            lilv_node_free(n);
        ok = true;
    }
    void block()
    {
        for (int c = 0; c < kChannels; ++c) {
            auto& b = buffers[size_t(c)];
            int from = 0;
            for (Instance& in : chains[size_t(c)]) {
                // Alternates between the pairs: from 0 gives 2, and from 2 gives 0. After eight
                // stages the result is back in buffers 0 and 1, where the next block starts, just
                // as the shell chain feeds on its own output.
                const int to = 2 - from;
                for (size_t p = 0; p < in.atoms.size(); ++p)
                    if (!in.atoms[p].empty()) {
                        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(in.atoms[p].data());
                        // Atom headers are written again for each block, since a plug-in
                        // overwrites those of its outputs. An input becomes an empty sequence
                        // whose size covers just the 8-byte body header. An output is offered as a
                        // chunk whose size is the room after the atom header, 8192 - 8 = 8184
                        // bytes.
                        seq->atom.type = in.atomInput[p] ? sequenceType : chunkType;
                        seq->atom.size = in.atomInput[p] ? sizeof(LV2_Atom_Sequence_Body) : uint32_t(sequence - 8);
                        seq->body = {0, 0};
                    }
                // The port's position in the list picks the buffer within the pair, so a mono
                // stage uses the left one. This holds for stages with at most two audio inputs and
                // two outputs.
                for (size_t i = 0; i < in.ins.size(); ++i)
                    lilv_instance_connect_port(in.instance, in.ins[i], b[size_t(from) + i].data());
                for (size_t o = 0; o < in.outs.size(); ++o)
                    lilv_instance_connect_port(in.instance, in.outs[o], b[size_t(to) + o].data());
                // A mono stage leaves the right channel where it was, as the strip does.
                if (in.outs.size() == 1)
                    std::memcpy(b[size_t(to) + 1].data(), b[size_t(from) + 1].data(), kFrames * sizeof(float));
                // Runs once the buffers of this stage are connected. Its output pair then becomes
                // the input of the next stage.
                lilv_instance_run(in.instance, kFrames);
                from = to;
            }
        }
    }
};

// Points the data and cache folders at a fresh temporary directory, so the shell does not work
// from files of earlier runs. It must come before the library is loaded. If the directory cannot
// be made, the environment stays as it was.
void setUp()
{
    // Both benchmarks call this, and the benchmark library may enter each of them several times,
    // so the flag keeps them all on one folder.
    static bool done = false;
    if (done)
        return;
    done = true;
    char folder[] = "/tmp/lumetra-lv2-bench-XXXXXX";
    if (::mkdtemp(folder)) {
        ::setenv("XDG_DATA_HOME", folder, 1);  // the shell's ids file
        ::setenv("XDG_CACHE_HOME", folder, 1); // and its scan
    }
}

void BM_Lv2ChainThroughTheShell(benchmark::State& state)
{
    setUp();
    // Static, so loading the plug-ins happens once, outside the timed loop, and repeated calls go
    // on with the same instances. A failed construction is kept too and skips each later call.
    static ShellChain chain;
    if (!chain.ok) {
        state.SkipWithError("the LV2 plug-ins of the chain are not installed");
        return;
    }
    for (auto _ : state)
        chain.block();
    // The flags turn the block's duration into measured time per pass divided by that duration. A
    // pass of 533 microseconds against 5.33 ms gives 0.1, and a value above 1 means the chain
    // cannot keep up.
    state.counters["share"] = benchmark::Counter(double(kFrames) / kRate, benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_Lv2ChainThroughTheShell)->Unit(benchmark::kMicrosecond);

void BM_Lv2ChainBareLilvLoop(benchmark::State& state)
{
    setUp();
    // Kept across calls like the shell's chain. It also must not be moved, as its plug-ins hold
    // addresses of its members.
    static BareChain chain;
    if (!chain.ok) {
        state.SkipWithError("the LV2 plug-ins of the chain are not installed");
        return;
    }
    for (auto _ : state)
        chain.block();
    // The same formula as for the shell, so dividing the two shares gives the same ratio as
    // dividing the two times.
    state.counters["share"] = benchmark::Counter(double(kFrames) / kRate, benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_Lv2ChainBareLilvLoop)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
