#pragma once
// The readers the MIDI data fuzz targets and their corruption tests drive: untrusted
// bytes as a MIDI file, as a stored MIDI part or part event (the first byte picks
// the root: even a part, odd a part event), and as a part's lane list or a window
// layout's lane lists (even: the list, odd: the layout record). Each answers whether the input read as
// complete; a broken promise of the reader (a track begun and never ended) traps.

#include "foundation/object/FArchive.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPart.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/data/MidiDataRegistration.h"
#include "midi/data/SmfReader.h"
#include "midi/data/TControllerLaneDef.h"
#include "foundation/containers/CmLinkedList.h"
#include "persistence/attributes/FAttributes.h"
#include "model/MAccessor.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumetra::fuzzing {

namespace detail {

// Touches every byte it is handed, so that the sanitizers see any read past a buffer.
class CheckingReader : public SmfReader {
public:
    using SmfReader::SmfReader;
    uint32_t sum = 0;
    int32_t open = 0;

    TrackHandle beginTrack(int32_t index) override
    {
        ++open;
        return reinterpret_cast<TrackHandle>(intptr_t(index) + 1);
    }
    void setTrackName(TrackHandle, const char* name) override
    {
        while (*name)
            sum += uint8_t(*name++);
    }
    void endTrack(TrackHandle, int64_t tick) override
    {
        --open;
        sum += uint32_t(tick);
    }
    void abortTrack(TrackHandle) override { --open; }
    void channelEvent(TrackHandle, int64_t tick, uint8_t status, uint8_t d1, uint8_t d2) override
    {
        sum += uint32_t(tick) + status + d1 + d2;
    }
    void sysexEvent(TrackHandle, int64_t, const uint8_t* bytes, int32_t count) override { add(bytes, count); }
    void metaEvent(TrackHandle, int64_t, uint8_t, int32_t count, const uint8_t* bytes) override
    {
        add(bytes, count + (bytes ? 1 : 0));
    }
    void textEvent(TrackHandle, int64_t, uint8_t, int32_t count, const uint8_t* bytes) override
    {
        add(bytes, count + (bytes ? 1 : 0));
    }
    void tempoEvent(int64_t, float seconds) override { sum += uint32_t(seconds * 1000.0f); }
    void timeSignatureEvent(int64_t, int32_t numerator, int32_t denominator) override
    {
        sum += uint32_t(numerator + denominator);
    }

private:
    void add(const uint8_t* bytes, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            sum += bytes[i];
    }
};

inline void ensureRegistered()
{
    static const bool registered = (registerMidiData(), true);
    (void)registered;
}

} // namespace detail

inline bool readSmf(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    detail::CheckingReader reader(stream);
    const bool complete = reader.read();
    stream->release();
    // Every track that began ended or was dropped.
    if (reader.open != 0)
        __builtin_trap();
    return complete;
}

inline bool readMidiPartArchive(const uint8_t* data, size_t size)
{
    detail::ensureRegistered();
    if (size < 1)
        return false;
    std::vector<uint8_t> bytes(data + 1, data + size);
    auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    bool complete = false;
    {
        FBinaryArchive archive(stream, false);
        static const FClassAllowList allowed{"MMidiPart",       "MMidiPartEvent",     "MMidiNote",
                                             "MMidiPolyPressure", "MMidiController",  "MMidiProgramChange",
                                             "MMidiAfterTouch", "MMidiPitchBend",     "MMidiSysex",
                                             "MChordEvent",     "MSmfEvent"};
        archive.setClassFilter(&allowed);
        CmObject* root = archive.readObject(data[0] % 2 ? "MMidiPartEvent" : "MMidiPart", true);
        complete = root != nullptr;
        auto* node = dynamic_cast<MDataNode*>(root);
        if (auto* event = dynamic_cast<MEvent*>(root))
            node = event->getNode();
        // Walk what was read, asking every event what the editors and the player ask.
        if (MAccessor* accessor = node ? node->createAccessor(MAccessor::kRead) : nullptr) {
            while (MEvent* event = accessor->next())
                if (auto* midi = dynamic_cast<MMidiEvent*>(event))
                    (void)(midi->getLength() + midi->getValue() + midi->getNormalizedValue());
            accessor->release();
        }
        if (root)
            root->release();
    }
    stream->release();
    FArchive::releaseKeptObjects();
    return complete;
}

// The lanes a stored list or layout record gives, each held to the editors' limits; the
// number of lanes, -1 when nothing read. A lane outside the limits traps.
inline int32_t readControllerLanes(const uint8_t* data, size_t size)
{
    detail::ensureRegistered();
    if (size < 1)
        return -1;
    std::vector<uint8_t> bytes(data + 1, data + size);
    auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    int32_t count = -1;
    {
        FBinaryArchive archive(stream, false);
        static const FClassAllowList lists{"CmLinkedList", "TControllerLaneDef"};
        static const FClassAllowList layouts{"FAttributes", "Attributes", "CmString"};
        const bool layout = data[0] % 2;
        archive.setClassFilter(layout ? &layouts : &lists);
        CmObject* root = archive.readObject(layout ? "FAttributes" : "CmLinkedList", true);
        CmLinkedList* lanes = nullptr;
        if (auto* attributes = dynamic_cast<FAttributes*>(root))
            lanes = readLayoutLanes(*attributes);
        else if (root)
            lanes = copyLaneList(root);
        if (lanes) {
            count = lanes->getCount();
            if (count > TControllerLaneDef::kMaxLanes)
                __builtin_trap();
            for (int32_t i = 0; i < count; ++i) {
                auto* lane = dynamic_cast<TControllerLaneDef*>(lanes->at(i));
                if (!lane || lane->viewMode < 0 || lane->viewMode > 6 || lane->controller < 0 ||
                    lane->controller > 127 || lane->laneHeight < 0 || lane->laneHeight > 4096)
                    __builtin_trap();
            }
            lanes->release();
        }
        if (root)
            root->release();
    }
    stream->release();
    FArchive::releaseKeptObjects();
    return count;
}

} // namespace lumetra::fuzzing
