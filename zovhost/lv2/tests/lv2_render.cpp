// lv2-render URI IN.raw OUT.raw CHANNELS BLOCK [SYMBOL=VALUE]...: runs one LV2 plug-in over
// raw interleaved 32-bit floats with nothing but lilv, in blocks of BLOCK frames, at 44100 Hz.
// The tests' peer for plug-ins that lv2apply cannot run (those with atom ports): every control
// input starts at its default, atom inputs get empty sequences, atom outputs room.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Both tables grow together in map(): the URI with id n is names[n - 1], which is how unmap()
// finds it without a search.
std::map<std::string, LV2_URID> ids;
std::vector<std::string> names;

LV2_URID map(LV2_URID_Map_Handle, const char* uri)
{
    // The new id is worked out before the insertion, so the first URI gets 1 and 0 stays free, as
    // LV2 uses 0 for "no URID". A URI already known keeps its old id, and nothing is added to
    // names.
    auto [at, added] = ids.emplace(uri, LV2_URID(ids.size() + 1));
    if (added)
        names.push_back(uri);
    return at->second;
}

const char* unmap(LV2_URID_Unmap_Handle, LV2_URID urid)
{
    return urid >= 1 && urid <= names.size() ? names[urid - 1].c_str() : nullptr;
}

int fail(const char* text)
{
    std::fprintf(stderr, "lv2-render: %s\n", text);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The program name and five arguments make 6; the SYMBOL=VALUE pairs start at argv[6].
    if (argc < 6)
        return fail("usage: lv2-render URI IN.raw OUT.raw CHANNELS BLOCK [SYMBOL=VALUE]...");
    const int channels = std::atoi(argv[4]);
    const int block = std::atoi(argv[5]);
    // atoi gives 0 for text that is no number, so such arguments end here as well. Both values are
    // used as divisor or step further down and must not be 0.
    if (channels < 1 || block < 1)
        return fail("CHANNELS and BLOCK are whole numbers from 1");
    std::ifstream in(argv[2], std::ios::binary | std::ios::ate);
    if (!in)
        return fail("the input cannot be read");
    // The file was opened at its end, so tellg() is its size in bytes. The division drops a broken
    // last sample: 10 bytes give 2 floats.
    std::vector<float> input(size_t(in.tellg()) / sizeof(float));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(input.data()), std::streamsize(input.size() * sizeof(float)));
    // Samples that do not fill a whole frame are left out: 7 samples in 2 channels give 3 frames.
    const size_t frames = input.size() / size_t(channels);

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode* uri = lilv_new_uri(world, argv[1]);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    if (!plugin)
        return fail("no such plug-in");
    LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode* atom = lilv_new_uri(world, LV2_ATOM__AtomPort);
    LilvNode* input_ = lilv_new_uri(world, LV2_CORE__InputPort);
    LilvNode* minimumSize = lilv_new_uri(world, LV2_RESIZE_PORT__minimumSize);
    // One size serves all atom ports: at least 8192 bytes, or the largest minimum that a port asks
    // for, rounded up to a multiple of 8 because the buffers are made of 64-bit words. A minimum
    // of 8193 becomes 8200.
    int32_t sequenceSize = 8192;
    for (uint32_t p = 0; p < lilv_plugin_get_num_ports(plugin); ++p)
        if (LilvNode* size = lilv_port_get(plugin, lilv_plugin_get_port_by_index(plugin, p), minimumSize)) {
            if (lilv_node_is_int(size))
                sequenceSize = std::max(sequenceSize, (lilv_node_as_int(size) + 7) / 8 * 8);
            lilv_node_free(size);
        }

    LV2_URID_Map mapFeature{nullptr, &map};
    LV2_URID_Unmap unmapFeature{nullptr, &unmap};
    int32_t minBlock = 1, maxBlock = block;
    float rate = 44100.0f;
    const LV2_URID intType = map(nullptr, LV2_ATOM__Int), floatType = map(nullptr, LV2_ATOM__Float);
    // The options hold pointers to the locals above, so sequenceSize must have its final value
    // before the plug-in is instantiated, and the locals must outlive the instance. The zeroed
    // last entry ends the list.
    LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, map(nullptr, "http://lv2plug.in/ns/ext/buf-size#minBlockLength"), 4, intType, &minBlock},
        {LV2_OPTIONS_INSTANCE, 0, map(nullptr, "http://lv2plug.in/ns/ext/buf-size#maxBlockLength"), 4, intType, &maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, map(nullptr, "http://lv2plug.in/ns/ext/buf-size#sequenceSize"), 4, intType, &sequenceSize},
        {LV2_OPTIONS_INSTANCE, 0, map(nullptr, "http://lv2plug.in/ns/ext/parameters#sampleRate"), 4, floatType, &rate},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    LV2_Feature mapF{LV2_URID__map, &mapFeature}, unmapF{LV2_URID__unmap, &unmapFeature},
        optionsF{LV2_OPTIONS__options, options}, bounded{"http://lv2plug.in/ns/ext/buf-size#boundedBlockLength", nullptr};
    const LV2_Feature* features[] = {&mapF, &unmapF, &optionsF, &bounded, nullptr};
    // Kept mapped, so that a leak report names the plug-in that leaked.
    if (char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_library_uri(plugin)), nullptr)) {
        ::dlopen(path, RTLD_NOW | RTLD_NODELETE);
        lilv_free(path);
    }
    LilvInstance* instance = lilv_plugin_instantiate(plugin, rate, features);
    if (!instance)
        return fail("the plug-in could not be instantiated");

    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    // The plug-in keeps pointers into these vectors once the ports are connected, so neither may
    // be resized after this.
    std::vector<float> values(ports, 0.0f);
    std::vector<std::vector<uint64_t>> atoms(ports);
    std::vector<uint32_t> ins, outs;
    for (uint32_t p = 0; p < ports; ++p) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
        const bool isInput = lilv_port_is_a(plugin, port, input_);
        if (lilv_port_is_a(plugin, port, audio)) {
            (isInput ? ins : outs).push_back(p);
        } else if (lilv_port_is_a(plugin, port, control)) {
            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            lilv_port_get_range(plugin, port, &def, &min, &max);
            // The starting value is the port's default, else its minimum, else 0.
            values[p] = def ? lilv_node_as_float(def) : min ? lilv_node_as_float(min) : 0.0f;
            lilv_node_free(def);
            lilv_node_free(min);
            lilv_node_free(max);
            const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
            for (int a = 6; a < argc; ++a) {
                const std::string pair = argv[a];
                // The "=" is part of the comparison, so "gain2=1" does not set a port named
                // "gain". Where a symbol is given twice, the later argument wins.
                if (pair.compare(0, symbol.size() + 1, symbol + "=") == 0)
                    values[p] = std::strtof(pair.c_str() + symbol.size() + 1, nullptr);
            }
            lilv_instance_connect_port(instance, p, &values[p]);
        } else if (lilv_port_is_a(plugin, port, atom)) {
            // 64-bit words keep the buffer aligned as atoms need; 8192 bytes are 1024 words.
            atoms[p].assign(sequenceSize / 8, 0);
            lilv_instance_connect_port(instance, p, atoms[p].data());
        }
    }
    // Equal counts let the loops below use one index for ins and outs.
    if (int(ins.size()) != channels || int(outs.size()) != channels)
        return fail("the plug-in's audio ports do not match CHANNELS");
    std::vector<std::vector<float>> inBuffers(ins.size(), std::vector<float>(size_t(block)));
    std::vector<std::vector<float>> outBuffers(outs.size(), std::vector<float>(size_t(block)));
    for (size_t c = 0; c < ins.size(); ++c) {
        lilv_instance_connect_port(instance, ins[c], inBuffers[c].data());
        lilv_instance_connect_port(instance, outs[c], outBuffers[c].data());
    }
    const LV2_URID sequence = map(nullptr, LV2_ATOM__Sequence), chunk = map(nullptr, LV2_ATOM__Chunk);
    std::vector<float> output(frames * size_t(channels));
    lilv_instance_activate(instance);
    for (size_t at = 0; at < frames; at += size_t(block)) {
        // The last block may be shorter: 10 frames in blocks of 4 run as 4, 4 and 2.
        const size_t n = std::min(size_t(block), frames - at);
        for (size_t c = 0; c < ins.size(); ++c)
            for (size_t f = 0; f < n; ++f)
                inBuffers[c][f] = input[(at + f) * size_t(channels) + c];
        for (uint32_t p = 0; p < ports; ++p)
            if (!atoms[p].empty()) {
                // The headers are written anew before each run, since the plug-in overwrites its
                // output sequences. An input whose size covers just the body is an empty sequence;
                // an output states the room behind its header, 8184 bytes of 8192.
                auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(atoms[p].data());
                const bool isInput = lilv_port_is_a(plugin, lilv_plugin_get_port_by_index(plugin, p), input_);
                seq->atom.type = isInput ? sequence : chunk;
                seq->atom.size = isInput ? sizeof(LV2_Atom_Sequence_Body) : uint32_t(sequenceSize - sizeof(LV2_Atom));
                seq->body = {0, 0};
            }
        lilv_instance_run(instance, uint32_t(n));
        for (size_t c = 0; c < outs.size(); ++c)
            for (size_t f = 0; f < n; ++f)
                output[(at + f) * size_t(channels) + c] = outBuffers[c][f];
    }
    lilv_instance_deactivate(instance);
    // The instance goes before the world that its plug-in description belongs to.
    lilv_instance_free(instance);
    for (LilvNode* node : {uri, audio, control, atom, input_, minimumSize})
        lilv_node_free(node);
    lilv_world_free(world);
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(output.data()), std::streamsize(output.size() * sizeof(float)));
    return out ? 0 : fail("the output could not be written");
}
