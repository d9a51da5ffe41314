#pragma once
// The LV2 plug-ins the shell offers: those on LV2_PATH (lilv's default path when unset) that
// it can run, in URI order with their stable 32-bit ids, and the URID map every instance
// shares. The list comes from the scan cache while no bundle changed; lilv's world is loaded
// (every bundle parsed) only for a scan or when a plug-in is made. Created on first use in
// the module and never destroyed: plug-in code may still hold the map's functions.

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "zovhost/lv2/Lv2ScanCache.h"

namespace lumetra::lv2 {

class Catalog {
public:
    static Catalog& instance();

    // lilv's world, loaded on first use.
    LilvWorld* world();
    // The plug-in's lilv data, or null when its bundle no longer describes it.
    const LilvPlugin* plugin(const PlugInInfo& info);
    const std::vector<PlugInInfo>& plugIns() const { return plugIns_; }
    const PlugInInfo* find(int32_t id) const;
    // The plug-ins left out, each with its reason.
    const std::vector<std::string>& refusals() const { return refusals_; }
    // True when this run scanned the folders (the cache was missing, stale or damaged).
    bool scanned() const { return scanned_; }

    // The URID map and unmap of every instance; both may be called from any thread but
    // the audio one.
    LV2_URID map(const char* uri);
    const char* unmap(LV2_URID urid);
    LV2_URID_Map* mapFeature() { return &mapFeature_; }
    LV2_URID_Unmap* unmapFeature() { return &unmapFeature_; }

    // Nodes the instances ask lilv about.
    struct Nodes {
        LilvNode *audio, *control, *atom, *cv, *input, *output, *midiEvent, *supports, *latency, *reportsLatency,
            *logarithmic, *integer, *toggled, *enumeration, *sampleRate, *unit, *unitSymbol, *minorVersion,
            *microVersion, *workerInterface, *stateInterface, *instrumentClass, *lv2Name, *minimumSize;
    };
    const Nodes& nodes();
    // A control output that tells the plug-in's latency.
    bool isLatencyPort(const LilvPlugin* plugin, const LilvPort* port);
    // Whether its LV2 class makes it an instrument; a plug-in of the generic class is one
    // when it plays like one.
    bool isInstrument(const LilvPlugin* plugin, bool playsLikeOne);

    // The text file that keeps the ids given so far ("%08x URI" a line), in the data folder.
    static std::string idFilePath();
    // The scan cache of the folders of this LV2 path, in the user's cache folder.
    static std::string cacheFilePath(const std::string& lv2Path);
    // LV2_PATH, else lilv's default path; and its folders, "~" expanded.
    static std::string lv2Path();
    static std::vector<std::string> pathFolders(const std::string& lv2Path);

private:
    Catalog();
    void loadWorld();
    void discover(ScanResult& result);
    std::string refusal(const LilvPlugin* plugin) const;
    void assignIds();

    std::once_flag worldLoaded_;
    LilvWorld* world_ = nullptr;
    Nodes nodes_{};
    std::unordered_map<std::string, const LilvPlugin*> byUri_;
    std::vector<PlugInInfo> plugIns_;
    std::vector<std::string> refusals_;
    bool scanned_ = false;

    std::mutex mapLock_;
    std::unordered_map<std::string, LV2_URID> ids_;
    std::deque<std::string> uris_; // a deque: the texts unmap gave out never move
    LV2_URID_Map mapFeature_{};
    LV2_URID_Unmap unmapFeature_{};
};

} // namespace lumetra::lv2
