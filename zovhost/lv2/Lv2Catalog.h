#pragma once
// The LV2 plug-ins the shell offers: lilv's world on LV2_PATH (lilv's default path when
// unset), the plug-ins it can run in URI order with their stable 32-bit ids, and the URID map
// every instance shares. Created on first use in the module and never destroyed: plug-in
// code may still hold the map's functions.

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumetra::lv2 {

struct PlugInInfo {
    std::string uri;
    std::string name; // unique among the listed ones, at most 63 bytes
    std::string maker;
    int32_t id = 0;
    bool instrument = false; // an atom MIDI input and audio outputs
    int32_t audioInputs = 0;
    int32_t audioOutputs = 0;
    int32_t controlInputs = 0;
    int32_t controlOutputs = 0;
    int32_t minorVersion = 0;
    int32_t microVersion = 0;
    const LilvPlugin* plugin = nullptr;
};

class Catalog {
public:
    static Catalog& instance();

    LilvWorld* world() const { return world_; }
    const std::vector<PlugInInfo>& plugIns() const { return plugIns_; }
    const PlugInInfo* find(int32_t id) const;
    // The plug-ins left out, each with its reason.
    const std::vector<std::string>& refusals() const { return refusals_; }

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
    const Nodes& nodes() const { return nodes_; }

    // The text file that keeps the ids given so far ("%08x URI" a line), in the data folder.
    static std::string idFilePath();

private:
    Catalog();
    void discover();
    std::string refusal(const LilvPlugin* plugin) const;
    void assignIds();

    LilvWorld* world_ = nullptr;
    Nodes nodes_{};
    std::vector<PlugInInfo> plugIns_;
    std::vector<std::string> refusals_;

    std::mutex mapLock_;
    std::unordered_map<std::string, LV2_URID> ids_;
    std::deque<std::string> uris_; // a deque: the texts unmap gave out never move
    LV2_URID_Map mapFeature_{};
    LV2_URID_Unmap unmapFeature_{};
};

} // namespace lumetra::lv2
