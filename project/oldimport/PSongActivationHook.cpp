#include "project/oldimport/PSongActivationHook.h"

#include <strings.h>

#include <climits>
#include <cstdio>

#include "devices/core/PPort.h"
#include "devices/core/PStudio.h"
#include "midi/setup/PDrumMap.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/PDrumMapTrackDevice.h"
#include "midi/tracks/PMidiChannel.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "persistence/attributes/FAttributeList.h"
#include "project/oldimport/PLumetraFileFilter.h"

namespace lumetra {

namespace {

constexpr uint32_t kOutputId = eventAttributeId("outp");
constexpr uint32_t kDrumMapId = eventAttributeId("drmp");
constexpr size_t kModelNameCut = 23;
constexpr size_t kLongModelName = 20;
constexpr int32_t kInstrumentSlots = 32;

bool sameText(const std::string& a, const char* b) { return b && strcasecmp(a.c_str(), b) == 0; }

} // namespace

PSongActivationHook::PSongActivationHook(std::vector<uint8_t> data,
                                         const std::vector<PLumetraSongFilter::TrackEntry>& table)
    : data_(std::move(data)), hasTable_(true)
{
    for (const PLumetraSongFilter::TrackEntry& entry : table)
        if (entry.track) {
            entry.track->retain();
            table_.push_back(entry);
        }
}

PSongActivationHook::~PSongActivationHook()
{
    for (const PLumetraSongFilter::TrackEntry& entry : table_)
        entry.track->release();
}

namespace {
PSongActivationHook::InstrumentSlot gInstrumentSlot = nullptr;
} // namespace

void PSongActivationHook::setInstrumentSlot(InstrumentSlot slotOf) { gInstrumentSlot = slotOf; }

PPort* PSongActivationHook::findOutput(const std::string& stored, const std::vector<PPort*>& ports)
{
    return findOutput(stored, ports, gInstrumentSlot);
}

PPort* PSongActivationHook::findOutput(const std::string& stored, const std::vector<PPort*>& ports,
                                       InstrumentSlot slotOf)
{
    const size_t at = stored.find("(V");
    const bool bySlot = at != std::string::npos && at > 0;
    for (PPort* port : ports) {
        if (!port)
            continue;
        std::string model = port->getName().text() ? port->getName().text() : "";
        const int32_t slot = bySlot && slotOf ? slotOf(port) : -1;
        if (slot >= 0 && slot < kInstrumentSlots) {
            if (model.size() > kLongModelName || model.size() <= at + 1) {
                char suffix[16];
                std::snprintf(suffix, sizeof suffix, " (V%d)", slot + 1);
                model = model.substr(0, at - 1) + suffix;
            }
        } else if (!bySlot && stored.size() >= kModelNameCut && model.size() > kModelNameCut) {
            model.resize(kModelNameCut);
        }
        if (sameText(stored, model.c_str()) || sameText(stored, port->getPortName().text()))
            return port;
    }
    return nullptr;
}

void PSongActivationHook::applyOutputs()
{
    PStudio* studio = PStudio::getStudio();
    std::vector<PPort*> ports;
    if (studio)
        studio->collectPorts(true, "PMidiEvent", 0, ports);
    for (const PLumetraSongFilter::TrackEntry& entry : table_) {
        auto* midi = dynamic_cast<MMidiTrackEvent*>(entry.track);
        if (!midi || (entry.kind != 1 && entry.kind != 2))
            continue;
        FAttributeList& attributes = midi->getAttributes();
        const char* text = attributes.getString(kOutputId);
        if (!text)
            continue;
        const std::string stored = text;
        if (PPort* port = stored.empty() ? nullptr : findOutput(stored, ports)) {
            if (MMidiTrack* track = midi->getMidiTrack()) {
                track->setOutputDevice(port);
                if (PMidiChannel* channel = track->getChannel())
                    channel->setParameter(PMidiChannel::kOutputTag, -1.0);
            }
        }
        attributes.remove(kOutputId);
    }
}

void PSongActivationHook::applyDrumMaps(MRoot* root)
{
    auto* pool = dynamic_cast<PDrumMapLookup*>(root->getAttributes().getObject(PDrumMapLookup::kPoolKey));
    for (const PLumetraSongFilter::TrackEntry& entry : table_) {
        auto* midi = dynamic_cast<MMidiTrackEvent*>(entry.track);
        int64_t number = -1;
        if (!midi || entry.kind != 2 || !midi->getAttributes().getInt64(kDrumMapId, number))
            continue;
        MMidiTrack* track = midi->getMidiTrack();
        // The first map of the pool (from position 1) that the song's import numbered so.
        if (number < 0 || number > INT16_MAX || !pool || !track)
            continue;
        for (int32_t position = 1; position <= pool->countDrumMaps(); ++position)
            if (PDrumMap* map = pool->getDrumMapAt(position); map && map->getSongSlot() == number) {
                track->setDrumMap(map);
                break;
            }
    }
}

void PSongActivationHook::activated(MRoot* root)
{
    if (hasTable_) {
        // The mixer's own data opens with "VsCS"; the output ports belong to it.
        if (data_.size() >= 4 && uint32_t(readBE32(data_.data())) == chunkId("VsCS"))
            applyOutputs();
        applyDrumMaps(root);
    }
    if (PStudio* studio = PStudio::getStudio())
        studio->showPendingConnections();
    root->removeActivationHook(this); // destroys the hook: nothing may follow
}

} // namespace lumetra
