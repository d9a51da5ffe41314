#include "zovhost/lv2/Lv2Catalog.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/port-props/port-props.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>
#include <lv2/worker/worker.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace lumetra::lv2 {

namespace {

constexpr int32_t kMaxAudioPorts = 32;
// A fixed block length is not offered: a strip runs the part of a block before an event.
constexpr size_t kMaxName = 63;

const char* const kSupportedFeatures[] = {
    LV2_URID__map, LV2_URID__unmap, LV2_OPTIONS__options, LV2_BUF_SIZE__boundedBlockLength, LV2_WORKER__schedule,
};

// FNV-1a: the id of a URI before collisions are resolved.
uint32_t hashUri(const std::string& uri)
{
    uint32_t h = 2166136261u;
    for (const char c : uri) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

std::string nodeText(LilvNode* node)
{
    std::string text = node && lilv_node_as_string(node) ? lilv_node_as_string(node) : "";
    lilv_node_free(node);
    return text;
}

// A name for one menu line: no control characters, at most kMaxName bytes, cut between
// UTF-8 characters.
std::string menuName(std::string name)
{
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    if (name.size() > kMaxName) {
        size_t cut = kMaxName;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

bool makeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0755);
    return true;
}

LV2_URID mapCall(LV2_URID_Map_Handle handle, const char* uri)
{
    return static_cast<Catalog*>(handle)->map(uri);
}

const char* unmapCall(LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    return static_cast<Catalog*>(handle)->unmap(urid);
}

} // namespace

Catalog& Catalog::instance()
{
    static auto* catalog = new Catalog; // never destroyed
    return *catalog;
}

Catalog::Catalog()
{
    mapFeature_ = {this, &mapCall};
    unmapFeature_ = {this, &unmapCall};
    world_ = lilv_world_new();
    lilv_world_load_all(world_);
    const auto uri = [this](const char* text) { return lilv_new_uri(world_, text); };
    nodes_ = {uri(LV2_CORE__AudioPort),
              uri(LV2_CORE__ControlPort),
              uri(LV2_ATOM__AtomPort),
              uri(LV2_CORE__CVPort),
              uri(LV2_CORE__InputPort),
              uri(LV2_CORE__OutputPort),
              uri(LV2_MIDI__MidiEvent),
              uri(LV2_ATOM__supports),
              uri(LV2_CORE__latency),
              uri(LV2_CORE__reportsLatency),
              uri(LV2_PORT_PROPS__logarithmic),
              uri(LV2_CORE__integer),
              uri(LV2_CORE__toggled),
              uri(LV2_CORE__enumeration),
              uri(LV2_CORE__sampleRate),
              uri(LV2_UNITS__unit),
              uri(LV2_UNITS__symbol),
              uri(LV2_CORE__minorVersion),
              uri(LV2_CORE__microVersion),
              uri(LV2_WORKER__interface),
              uri(LV2_STATE__interface),
              uri(LV2_CORE__InstrumentPlugin),
              uri(LV2_CORE__name),
              uri(LV2_RESIZE_PORT__minimumSize)};
    discover();
}

std::string Catalog::refusal(const LilvPlugin* plugin) const
{
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    std::string missing;
    LILV_FOREACH (nodes, i, required) {
        const char* feature = lilv_node_as_uri(lilv_nodes_get(required, i));
        if (!feature)
            continue;
        const bool known = std::any_of(std::begin(kSupportedFeatures), std::end(kSupportedFeatures),
                                       [&](const char* f) { return std::strcmp(f, feature) == 0; });
        if (!known)
            missing += std::string(missing.empty() ? "" : ", ") + feature;
    }
    lilv_nodes_free(required);
    if (!missing.empty())
        return "needs " + missing;
    int32_t audio = 0;
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    for (uint32_t p = 0; p < ports; ++p) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
        if (lilv_port_is_a(plugin, port, nodes_.cv))
            return "has CV ports";
        if (lilv_port_is_a(plugin, port, nodes_.audio))
            ++audio;
        else if (!lilv_port_is_a(plugin, port, nodes_.control) && !lilv_port_is_a(plugin, port, nodes_.atom))
            return "has a port of a kind the shell does not connect";
        if (!lilv_port_is_a(plugin, port, nodes_.input) && !lilv_port_is_a(plugin, port, nodes_.output))
            return "has a port that is neither input nor output";
    }
    if (audio > kMaxAudioPorts)
        return "has more than 32 audio ports";
    const LilvNode* library = lilv_plugin_get_library_uri(plugin);
    char* binary = library ? lilv_file_uri_parse(lilv_node_as_uri(library), nullptr) : nullptr;
    const bool present = binary && ::access(binary, R_OK) == 0;
    lilv_free(binary);
    if (!present)
        return "has no binary";
    return std::string();
}

void Catalog::discover()
{
    std::vector<const LilvPlugin*> found;
    const LilvPlugins* all = lilv_world_get_all_plugins(world_);
    LILV_FOREACH (plugins, i, all)
        found.push_back(lilv_plugins_get(all, i));
    std::sort(found.begin(), found.end(), [](const LilvPlugin* a, const LilvPlugin* b) {
        return std::strcmp(lilv_node_as_uri(lilv_plugin_get_uri(a)), lilv_node_as_uri(lilv_plugin_get_uri(b))) < 0;
    });
    std::set<std::string> names;
    for (const LilvPlugin* plugin : found) {
        const std::string uri = lilv_node_as_uri(lilv_plugin_get_uri(plugin));
        if (const std::string why = refusal(plugin); !why.empty()) {
            refusals_.push_back(uri + " " + why);
            continue;
        }
        PlugInInfo info;
        info.uri = uri;
        info.plugin = plugin;
        std::string name = menuName(nodeText(lilv_plugin_get_name(plugin)));
        if (name.empty())
            name = menuName(uri);
        // Two plug-ins of one name are told apart by a number, in URI order.
        std::string unique = name;
        for (int n = 2; names.count(unique) != 0; ++n) {
            const std::string suffix = " #" + std::to_string(n);
            unique = menuName(name.substr(0, kMaxName - std::min(kMaxName, suffix.size()))) + suffix;
        }
        names.insert(unique);
        info.name = unique;
        info.maker = menuName(nodeText(lilv_plugin_get_author_name(plugin)));
        bool midiIn = false;
        const uint32_t ports = lilv_plugin_get_num_ports(plugin);
        for (uint32_t p = 0; p < ports; ++p) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
            const bool input = lilv_port_is_a(plugin, port, nodes_.input);
            if (lilv_port_is_a(plugin, port, nodes_.audio))
                ++(input ? info.audioInputs : info.audioOutputs);
            else if (lilv_port_is_a(plugin, port, nodes_.control))
                ++(input ? info.controlInputs : info.controlOutputs);
            else if (input && lilv_port_is_a(plugin, port, nodes_.atom) && lilv_port_supports_event(plugin, port, nodes_.midiEvent))
                midiIn = true;
        }
        info.instrument = midiIn && info.audioOutputs > 0;
        const LilvNode* self = lilv_plugin_get_uri(plugin);
        const auto number = [&](LilvNode* predicate) {
            LilvNode* value = lilv_world_get(world_, self, predicate, nullptr);
            const int32_t n = value && lilv_node_is_int(value) ? lilv_node_as_int(value) : 0;
            lilv_node_free(value);
            return n;
        };
        info.minorVersion = number(nodes_.minorVersion);
        info.microVersion = number(nodes_.microVersion);
        plugIns_.push_back(std::move(info));
    }
    assignIds();
}

std::string Catalog::idFilePath()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    if (data && *data == '/')
        base = data;
    else if (home && *home == '/')
        base = std::string(home) + "/.local/share";
    else
        return std::string();
    return base + "/Lumetra/LV2/ids";
}

// Ids kept from earlier scans stay; a new plug-in takes its URI's hash, or the next free
// number when that is taken, in URI order. Ids of plug-ins that went away stay reserved,
// so that one coming back gets its old id.
void Catalog::assignIds()
{
    const std::string path = idFilePath();
    std::map<std::string, uint32_t> kept;
    std::set<uint32_t> taken{0};
    if (!path.empty()) {
        std::ifstream in(path);
        std::string line;
        for (int lines = 0; lines < 1 << 16 && std::getline(in, line); ++lines) {
            if (line.size() < 10 || line[8] != ' ')
                continue;
            const std::string hex = line.substr(0, 8);
            char* end = nullptr;
            const unsigned long id = std::strtoul(hex.c_str(), &end, 16);
            if (!end || *end != 0 || id == 0 || id > 0xFFFFFFFFul)
                continue;
            const std::string uri = line.substr(9);
            if (kept.count(uri) == 0 && taken.insert(uint32_t(id)).second)
                kept[uri] = uint32_t(id);
        }
    }
    bool changed = false;
    for (PlugInInfo& info : plugIns_) {
        if (auto at = kept.find(info.uri); at != kept.end()) {
            info.id = int32_t(at->second);
            continue;
        }
        uint32_t id = hashUri(info.uri);
        while (!taken.insert(id).second)
            ++id;
        info.id = int32_t(id);
        kept[info.uri] = id;
        changed = true;
    }
    if (!changed || path.empty())
        return;
    makeFolders(path);
    std::ostringstream text;
    for (const auto& [uri, id] : kept) {
        char word[16];
        std::snprintf(word, sizeof word, "%08x ", id);
        text << word << uri << "\n";
    }
    // A whole file or none: another scan may read it at the same time.
    const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
    std::ofstream out(temporary, std::ios::trunc);
    out << text.str();
    out.close();
    if (!out || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "LV2: the ids could not be kept in \"%s\"\n", path.c_str());
    }
}

const PlugInInfo* Catalog::find(int32_t id) const
{
    for (const PlugInInfo& info : plugIns_)
        if (info.id == id)
            return &info;
    return nullptr;
}

LV2_URID Catalog::map(const char* uri)
{
    if (!uri)
        return 0;
    std::lock_guard<std::mutex> hold(mapLock_);
    auto [at, added] = ids_.emplace(uri, LV2_URID(uris_.size() + 1));
    if (added)
        uris_.push_back(uri);
    return at->second;
}

const char* Catalog::unmap(LV2_URID urid)
{
    std::lock_guard<std::mutex> hold(mapLock_);
    return urid >= 1 && urid <= uris_.size() ? uris_[urid - 1].c_str() : nullptr;
}

} // namespace lumetra::lv2
