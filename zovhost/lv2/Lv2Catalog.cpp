/*
 * Builds the plug-in list once, in the constructor: either a scan cache whose key still matches
 * the watched folders, or a full pass over lilv's world that filters, names and counts each
 * plug-in. Stable ids are assigned afterwards on both paths, from a separate text file. lilv's
 * world is loaded behind a once-flag, so a cached start skips the parse until a caller asks for
 * the world, the nodes or a plug-in's data. Separately, the object holds a URID map under its own
 * lock and hands it out through C callbacks whose handle is the catalog itself.
 */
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

#ifndef LUMETRA_LV2_MULTIARCH
#define LUMETRA_LV2_MULTIARCH ""
#endif

namespace lumetra::lv2 {

namespace {

constexpr int32_t kMaxAudioPorts = 32;
// A fixed block length is not offered: a strip runs the part of a block before an event.
constexpr size_t kMaxName = 63;
// A refusal names the plug-in's URI, shortened to what one line of the cache holds.
constexpr size_t kMaxRefusal = 1024;

const char* const kSupportedFeatures[] = {
    LV2_URID__map, LV2_URID__unmap, LV2_OPTIONS__options, LV2_BUF_SIZE__boundedBlockLength, LV2_WORKER__schedule,
};

// FNV-1a: the id of a URI before collisions are resolved.
uint32_t hashUri(const std::string& uri)
{
    uint32_t h = 2166136261u;
    for (const char c : uri) {
        // The cast keeps a byte above 0x7F from being sign-extended, which would flip the upper 24
        // bits as well and change the id.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

// Takes ownership of the node and frees it, so pass only nodes the caller owns, such as those from
// lilv_plugin_get_name. The text is copied first; a null node gives an empty string.
std::string nodeText(LilvNode* node)
{
    std::string text = node && lilv_node_as_string(node) ? lilv_node_as_string(node) : "";
    lilv_node_free(node);
    return text;
}

// A name for one menu line: no control characters, at most kMaxName bytes, cut between
// UTF-8 characters.
std::string menuName(std::string name, size_t most = kMaxName)
{
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    if (name.size() > most) {
        size_t cut = most;
        // name[cut] is the first byte to be dropped. While it is a continuation byte the cut would
        // split a character, so it moves back to the lead byte: with a two-byte character at 62
        // and 63 and a limit of 63, the cut ends at 62 and the whole character goes.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

// Makes the parents of a file path, not its last part: "/a/b/ids" makes "/a" and "/a/b". The
// search starts at 1 to skip the root slash. mkdir's result is ignored because an existing folder
// fails too; a folder that is really missing shows up when the file is written.
bool makeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0755);
    return true;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// C entry point for lilv and the plug-ins; the handle is the catalog pointer the constructor put
// in the feature.
LV2_URID mapCall(LV2_URID_Map_Handle handle, const char* uri)
{
    return static_cast<Catalog*>(handle)->map(uri);
}

const char* unmapCall(LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    return static_cast<Catalog*>(handle)->unmap(urid);
}

} // namespace

// The first call runs the whole constructor, scan included, while other threads wait on the
// static's initialization. Nothing the constructor reaches may call instance() again, since
// re-entering that initialization is undefined.
Catalog& Catalog::instance()
{
    static auto* catalog = new Catalog; // never destroyed
    return *catalog;
}

Catalog::Catalog()
{
    // Both features keep this object's address, so the catalog must stay where it was made.
    mapFeature_ = {this, &mapCall};
    unmapFeature_ = {this, &unmapCall};
    const std::string path = lv2Path();
    std::vector<std::string> folders = pathFolders(path);
    const std::string cache = cacheFilePath(path);
    ScanResult result;
    // The folders the last scan found plug-ins in are watched too, wherever lilv looked.
    const bool loaded = !cache.empty() && loadScanCache(cache, result);
    // Folder lines of the stored key start with "dir ", then one field, a space and the folder.
    // Taking all after that second space keeps folder names with spaces whole: "dir 7 /opt/my lv2"
    // gives "/opt/my lv2".
    if (loaded)
        for (const std::string& line : splitLines(result.key))
            if (line.compare(0, 4, "dir ") == 0)
                folders.push_back(line.substr(line.find(' ', 4) + 1));
    // Sorted and without duplicates, the same set of folders gives the same key in whatever order
    // it was gathered.
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    // Taken before the scan, so that it can be compared with a key taken after it.
    const std::string key = scanKey(folders);
    if (!loaded || result.key != key) {
        scanned_ = true;
        // Drops whatever a stale or half-read cache left behind before discover appends to it.
        result = ScanResult();
        discover(result);
        // Every folder a plug-in was found in is watched, wherever lilv looked.
        std::vector<std::string> watched = folders;
        // discover has loaded the world by now, so byUri_ is filled. A bundle's parent is what
        // gets watched: "/opt/x/amp.lv2/" loses its trailing slash and then its last part, giving
        // "/opt/x". A bundle directly below the root adds nothing.
        for (const PlugInInfo& info : result.plugIns)
            if (const LilvPlugin* plugin = byUri_[info.uri])
                if (char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin)), nullptr)) {
                    std::string folder = bundle;
                    lilv_free(bundle);
                    while (folder.size() > 1 && folder.back() == '/')
                        folder.pop_back();
                    if (const size_t slash = folder.rfind('/'); slash != std::string::npos && slash > 0)
                        watched.push_back(folder.substr(0, slash));
                }
        std::sort(watched.begin(), watched.end());
        watched.erase(std::unique(watched.begin(), watched.end()), watched.end());
        // A bundle that changed while it was read is not kept: the next run scans again.
        if (scanKey(folders) == key) {
            result.key = scanKey(watched);
            if (!cache.empty() && !saveScanCache(cache, result))
                std::fprintf(stderr, "LV2: the scan could not be kept in \"%s\"\n", cache.c_str());
        }
    }
    plugIns_ = std::move(result.plugIns);
    refusals_ = std::move(result.refusals);
    // Needed after a cached load too: each entry's id is set here, and plugIns_ must already be in
    // place.
    assignIds();
}

// Runs once, through world(). It must use world_ directly, because calling world() or nodes() from
// here would enter the same once-flag again and never return.
void Catalog::loadWorld()
{
    world_ = lilv_world_new();
    lilv_world_load_all(world_);
    const auto uri = [this](const char* text) { return lilv_new_uri(world_, text); };
    // Filled by position: the order here must match the members of Nodes exactly. A swapped pair
    // would still compile, since they all have one type, and lilv would then be asked about the
    // wrong thing.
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
    const LilvPlugins* all = lilv_world_get_all_plugins(world_);
    LILV_FOREACH (plugins, i, all) {
        const LilvPlugin* plugin = lilv_plugins_get(all, i);
        // The pointers belong to lilv's world and stay valid only as long as it does.
        byUri_.emplace(lilv_node_as_uri(lilv_plugin_get_uri(plugin)), plugin);
    }
}

// Threads that arrive during the load wait for it to finish. After a cached start, the first call
// pays for parsing the bundles.
LilvWorld* Catalog::world()
{
    std::call_once(worldLoaded_, [this] { loadWorld(); });
    return world_;
}

// Loads the world first, since the nodes are null until then. Members that read nodes_ directly
// rely on an earlier call to world().
const Catalog::Nodes& Catalog::nodes()
{
    world();
    return nodes_;
}

// A cached entry may have no match in the freshly loaded world, so callers must handle null.
const LilvPlugin* Catalog::plugin(const PlugInInfo& info)
{
    world();
    const auto at = byUri_.find(info.uri);
    return at == byUri_.end() ? nullptr : at->second;
}

std::string Catalog::lv2Path()
{
    // An empty LV2_PATH counts as unset.
    if (const char* path = std::getenv("LV2_PATH"); path && *path)
        return path;
    // lilv's own default on this system.
    const std::string multiarch = LUMETRA_LV2_MULTIARCH;
    // "~" stays unexpanded here; pathFolders expands it, while cacheFilePath hashes the text as it
    // stands.
    return "~/.lv2:" + (multiarch.empty() ? std::string() : "/usr/lib/" + multiarch + "/lv2:") +
           "/usr/lib/lv2:/usr/local/lib/lv2";
}

std::vector<std::string> Catalog::pathFolders(const std::string& lv2Path)
{
    std::vector<std::string> folders;
    const char* home = std::getenv("HOME");
    size_t at = 0;
    while (at <= lv2Path.size()) {
        // Without a further colon the entry runs to the end of the text; at then becomes size + 1
        // and the loop ends. With HOME=/h, "~/.lv2::/usr/lib/lv2/" gives "/h/.lv2" and
        // "/usr/lib/lv2"; the empty entry is dropped.
        const size_t colon = std::min(lv2Path.find(':', at), lv2Path.size());
        std::string folder = lv2Path.substr(at, colon - at);
        at = colon + 1;
        // substr(1) keeps the slash after "~". Without an absolute HOME the entry stays as it is
        // and is dropped below as not absolute.
        if (folder.compare(0, 2, "~/") == 0 && home && *home == '/')
            folder = home + folder.substr(1);
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        // Relative folders depend on where the program was started: lilv would look there,
        // the cache cannot watch them.
        if (!folder.empty() && folder[0] == '/')
            folders.push_back(folder);
    }
    return folders;
}

// One cache file per path text, so runs with different LV2_PATH values do not overwrite each
// other's scan. Without an absolute XDG_CACHE_HOME or HOME the result is empty, and the
// constructor then neither reads nor writes a cache.
std::string Catalog::cacheFilePath(const std::string& lv2Path)
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    if (cache && *cache == '/')
        base = cache;
    else if (home && *home == '/')
        base = std::string(home) + "/.cache";
    else
        return std::string();
    // The 64-bit form of FNV-1a. It is taken over the raw text, so "/a:/b" and "/b:/a" get
    // separate files.
    uint64_t h = 14695981039346656037ull;
    for (const char c : lv2Path) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char name[32];
    std::snprintf(name, sizeof name, "scan-%016llx", static_cast<unsigned long long>(h));
    return base + "/Lumetra/LV2/" + name;
}

// Returns an empty string for a plug-in the shell can run, else the first reason found. Reads
// nodes_ directly, so the world must be loaded. The tests use bundle data and the presence of the
// binary; no plug-in code is loaded.
std::string Catalog::refusal(const LilvPlugin* plugin) const
{
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    std::string missing;
    // Collects every unsupported feature rather than stopping at the first, so that the reason
    // lists them all.
    LILV_FOREACH (nodes, i, required) {
        const char* feature = lilv_node_as_uri(lilv_nodes_get(required, i));
        if (!feature)
            continue;
        const bool known = std::any_of(std::begin(kSupportedFeatures), std::end(kSupportedFeatures),
                                       [&](const char* f) { return std::strcmp(f, feature) == 0; });
        if (!known)
            missing += std::string(missing.empty() ? "" : ", ") + feature;
    }
    // The caller owns this collection, unlike the plug-in's URI and library nodes below, which
    // belong to the plug-in.
    lilv_nodes_free(required);
    if (!missing.empty())
        return "needs " + menuName(missing, kMaxRefusal);
    const std::string uri = lilv_node_as_uri(lilv_plugin_get_uri(plugin));
    // The id file holds one "id URI" pair a line, so a line break inside a URI would split its
    // entry. The length limit also keeps a URI below kMaxChunkText, so a state chunk stores it
    // uncut.
    if (uri.size() > kMaxRefusal ||
        std::any_of(uri.begin(), uri.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; }))
        return "has a URI the shell cannot keep";
    int32_t audio = 0;
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    for (uint32_t p = 0; p < ports; ++p) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
        // Tested first, so a port that is CV and also of a supported kind is still refused.
        if (lilv_port_is_a(plugin, port, nodes_.cv))
            return "has CV ports";
        if (lilv_port_is_a(plugin, port, nodes_.audio))
            ++audio;
        else if (!lilv_port_is_a(plugin, port, nodes_.control) && !lilv_port_is_a(plugin, port, nodes_.atom))
            return "has a port of a kind the shell does not connect";
        // discover relies on this: it counts each port that is not an input as an output.
        if (!lilv_port_is_a(plugin, port, nodes_.input) && !lilv_port_is_a(plugin, port, nodes_.output))
            return "has a port that is neither input nor output";
    }
    if (audio > kMaxAudioPorts)
        return "has more than 32 audio ports";
    // A plug-in without a library, with a library URI that is not a local file, or with an
    // unreadable file ends up in the same refusal.
    const LilvNode* library = lilv_plugin_get_library_uri(plugin);
    char* binary = library ? lilv_file_uri_parse(lilv_node_as_uri(library), nullptr) : nullptr;
    const bool present = binary && ::access(binary, R_OK) == 0;
    lilv_free(binary);
    if (!present)
        return "has no binary";
    return std::string();
}

void Catalog::discover(ScanResult& result)
{
    std::vector<const LilvPlugin*> found;
    const LilvPlugins* all = lilv_world_get_all_plugins(world());
    LILV_FOREACH (plugins, i, all)
        found.push_back(lilv_plugins_get(all, i));
    // URI order makes the rest repeatable: the numbers given to equal names here and the ids
    // assignIds hands out on a collision do not depend on the order lilv found the bundles in.
    std::sort(found.begin(), found.end(), [](const LilvPlugin* a, const LilvPlugin* b) {
        return std::strcmp(lilv_node_as_uri(lilv_plugin_get_uri(a)), lilv_node_as_uri(lilv_plugin_get_uri(b))) < 0;
    });
    std::set<std::string> names;
    for (const LilvPlugin* plugin : found) {
        const std::string uri = lilv_node_as_uri(lilv_plugin_get_uri(plugin));
        if (const std::string why = refusal(plugin); !why.empty()) {
            result.refusals.push_back(menuName(uri, kMaxRefusal) + " " + why);
            continue;
        }
        PlugInInfo info;
        info.uri = uri;
        std::string name = menuName(nodeText(lilv_plugin_get_name(plugin)));
        if (name.empty())
            name = menuName(uri);
        // Two plug-ins of one name are told apart by a number, in URI order.
        std::string unique = name;
        // Three plug-ins called "Amp" become "Amp", "Amp #2" and "Amp #3". The name is shortened
        // to make room for the suffix: a 63-byte name keeps 60 bytes before " #2", so the result
        // stays within kMaxName.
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
            else if (lilv_port_is_a(plugin, port, nodes_.control)) {
                ++(input ? info.controlInputs : info.controlOutputs);
                // An output that reports latency is counted among the control outputs but is not a
                // parameter.
                if (input || !isLatencyPort(plugin, port))
                    ++info.parameters;
            }
            else if (input && lilv_port_is_a(plugin, port, nodes_.atom) && lilv_port_supports_event(plugin, port, nodes_.midiEvent))
                midiIn = true;
        }
        // The port-based guess is only passed along; isInstrument uses it when the class says
        // nothing.
        info.instrument = isInstrument(plugin, midiIn && info.audioOutputs > 0 && info.audioInputs == 0);
        const LilvNode* self = lilv_plugin_get_uri(plugin);
        // lilv_world_get returns a node the caller owns, hence the free. A missing or non-integer
        // version reads as 0.
        const auto number = [&](LilvNode* predicate) {
            LilvNode* value = lilv_world_get(world_, self, predicate, nullptr);
            const int32_t n = value && lilv_node_is_int(value) ? lilv_node_as_int(value) : 0;
            lilv_node_free(value);
            return n;
        };
        info.minorVersion = number(nodes_.minorVersion);
        info.microVersion = number(nodes_.microVersion);
        result.plugIns.push_back(std::move(info));
    }
}

// Uses world_ and nodes_ directly, so the world must be loaded before the call.
bool Catalog::isInstrument(const LilvPlugin* plugin, bool playsLikeOne)
{
    // Its own class, lv2:InstrumentPlugin or one below it; a plug-in that names no class but
    // the generic one is judged by its ports: notes in, sound out and no sound in.
    const LilvPluginClasses* classes = lilv_world_get_plugin_classes(world_);
    const LilvPluginClass* kind = lilv_plugin_get_class(plugin);
    const LilvNode* generic = lilv_plugin_class_get_uri(lilv_world_get_plugin_class(world_));
    if (!kind || lilv_node_equals(lilv_plugin_class_get_uri(kind), generic))
        return playsLikeOne;
    // Class trees are the bundles' own: a cycle ends at the depth bound.
    for (int depth = 0; kind && depth < 32; ++depth) {
        if (lilv_node_equals(lilv_plugin_class_get_uri(kind), nodes_.instrumentClass))
            return true;
        // A class without a parent, or with one that no loaded bundle describes, ends the walk as
        // not an instrument.
        const LilvNode* parent = lilv_plugin_class_get_parent_uri(kind);
        kind = parent ? lilv_plugin_classes_get_by_uri(classes, parent) : nullptr;
    }
    return false;
}

bool Catalog::isLatencyPort(const LilvPlugin* plugin, const LilvPort* port)
{
    // Goes through nodes(), so this also works when the list came from the cache and the world is
    // not loaded yet.
    const Nodes& n = nodes();
    return lilv_port_is_a(plugin, port, n.output) && lilv_port_is_a(plugin, port, n.control) &&
           (lilv_port_has_property(plugin, port, n.reportsLatency) || lilv_port_has_property(plugin, port, n.latency));
}

// Ids live in the data folder, not beside the scan cache, so clearing caches does not lose them.
// When the result is empty, assignIds still gives ids but neither reads nor keeps them.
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
    // Zero is taken from the start, so it is never handed out. It also covers the wrap below:
    // after 0xFFFFFFFF the count reaches 0, finds it taken and goes on to 1.
    std::set<uint32_t> taken{0};
    if (!path.empty()) {
        std::ifstream in(path);
        std::string line;
        // Reads at most 65536 lines, however long the file is.
        for (int lines = 0; lines < 1 << 16 && std::getline(in, line); ++lines) {
            // Eight hex digits, a space and at least one byte of URI: "0000002a urn:x" gives id 42
            // to "urn:x". Lines of another shape are skipped, and later lines still count.
            if (line.size() < 10 || line[8] != ' ')
                continue;
            const std::string hex = line.substr(0, 8);
            char* end = nullptr;
            const unsigned long id = std::strtoul(hex.c_str(), &end, 16);
            // end must reach the terminator, or part of the word was not hexadecimal. The upper
            // bound matters where unsigned long is wider than 32 bits.
            if (!end || *end != 0 || id == 0 || id > 0xFFFFFFFFul)
                continue;
            const std::string uri = line.substr(9);
            // The first line wins for a repeated URI or a repeated id. The URI is tested first so
            // that a repeated one does not reserve a second id.
            if (kept.count(uri) == 0 && taken.insert(uint32_t(id)).second)
                kept[uri] = uint32_t(id);
        }
    }
    bool changed = false;
    for (PlugInInfo& info : plugIns_) {
        if (auto at = kept.find(info.uri); at != kept.end()) {
            // Ids from 0x80000000 up become negative here, 0xFFFFFFFF being -1. The file keeps the
            // unsigned form and find compares the signed one.
            info.id = int32_t(at->second);
            continue;
        }
        uint32_t id = hashUri(info.uri);
        // insert both tests and reserves the number, so two new plug-ins with one hash get
        // different ids.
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
    // kept also holds plug-ins that are not installed now, so rewriting the file does not lose
    // their ids. "%08x " always gives nine characters, which puts the URI where the reader expects
    // it.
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
    // Checked after close, so an error while flushing counts as well. On failure the old file
    // stays as it was, and the ids given above still hold for this run.
    if (!out || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "LV2: the ids could not be kept in \"%s\"\n", path.c_str());
    }
}

// The pointer leads into plugIns_, which is not changed after construction. An unknown id gives
// null, so callers must check.
const PlugInInfo* Catalog::find(int32_t id) const
{
    for (const PlugInInfo& info : plugIns_)
        if (info.id == id)
            return &info;
    return nullptr;
}

// Numbers start at 1 because 0 means no URID. The first URI gets 1, the second 2, and the first
// one asked again still gets 1, since emplace leaves an existing entry alone.
LV2_URID Catalog::map(const char* uri)
{
    if (!uri)
        return 0;
    std::lock_guard<std::mutex> hold(mapLock_);
    auto [at, added] = ids_.emplace(uri, LV2_URID(uris_.size() + 1));
    // Both containers grow together under the lock, so the text of number n is at uris_[n - 1], as
    // unmap expects.
    if (added)
        uris_.push_back(uri);
    return at->second;
}

const char* Catalog::unmap(LV2_URID urid)
{
    // The lock covers the lookup only. The returned text stays valid afterwards because entries
    // are never removed. Zero and numbers not given out yet return null.
    std::lock_guard<std::mutex> hold(mapLock_);
    return urid >= 1 && urid <= uris_.size() ? uris_[urid - 1].c_str() : nullptr;
}

} // namespace lumetra::lv2
