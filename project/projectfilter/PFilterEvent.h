#pragma once
// The event cursor a project filter component walks and edits events with: one cursor over
// one container (a track's parts, a part's events) through an accessor of the container's
// node, or over a list of collected playback events; and the operations on single events
// (kinds, names, times, fades, volume, snap point, clip, MIDI fields). Cursors count their
// references; the handler releases whatever a component left open when its run ends.

#include <cstdint>
#include <vector>

#include "project/projectfilter/PFilterInterfaces.h"

namespace lumetra {

class CmObject;
class MAccessor;
class MContext;
class MEvent;
class TTime;

class PFilterEvent final : public PFilterEventInterface {
public:
    // Takes over one reference to the context and to the accessor (null for a list cursor).
    PFilterEvent(MContext* context, MAccessor* accessor);
    PFilterEvent(const PFilterEvent&) = delete;
    PFilterEvent& operator=(const PFilterEvent&) = delete;

    // The accessor mode a component's access mode opens: 0 unlocked, 1 read, 2 write, any
    // other read.
    static int32_t accessorMode(int32_t componentMode);
    // Appends a collected event to a list cursor, retained while listed.
    void append(CmObject* event);
    // Destroys every cursor still alive (their accessors and contexts let go); the number.
    static int32_t releaseAll();
    static int32_t liveCursors();

    int32_t queryInterface(const uint8_t* iid, void** object) override;
    uint32_t addRef() override;
    uint32_t release() override;

    int32_t next(void** event) override;
    int32_t reset() override;
    int32_t getCount(int32_t* count) override;
    int32_t getTrackEvent(void** track) override;
    int32_t createEvent(int32_t kind, void** event) override;
    int32_t getEventKind(void* object, int32_t* kind) override;
    int32_t openEvent(void* event, int32_t mode, PFilterEventInterface** cursor) override;
    int32_t insertEvent(void* event) override;
    int32_t removeEvent(void* event) override;

    int32_t setName(void* event, const char* name) override;
    int32_t getName(void* event, char* buffer) override;
    int32_t setStart(void* event, const PFilterTime* time) override;
    int32_t getStart(void* event, PFilterTime* time) override;
    int32_t setLength(void* event, const PFilterTime* time) override;
    int32_t getLength(void* event, PFilterTime* time) override;
    int32_t setEnd(void* event, const PFilterTime* time) override;
    int32_t getEnd(void* event, PFilterTime* time) override;
    int32_t setOffset(void* event, const PFilterTime* time) override;
    int32_t getOffset(void* event, PFilterTime* time) override;
    int32_t setMuted(void* event, bool muted) override;
    int32_t isMuted(void* event, uint8_t* muted) override;
    int32_t setEventWord(void* event, uint32_t word) override;
    int32_t getEventWord(void* event, uint32_t* word) override;
    int32_t setKey(void* event, uint32_t key) override;
    int32_t getKey(void* event, uint32_t* key) override;

    int32_t setFadeInLength(void* event, const PFilterTime* time) override;
    int32_t getFadeInLength(void* event, PFilterTime* time) override;
    int32_t setFadeInCurve(void* event, int32_t kind, int32_t count, const double* x, const double* y) override;
    int32_t getFadeInCurve(void* event, int32_t* kind, int32_t* count, double* x, double* y) override;
    int32_t setFadeOutLength(void* event, const PFilterTime* time) override;
    int32_t getFadeOutLength(void* event, PFilterTime* time) override;
    int32_t setFadeOutCurve(void* event, int32_t kind, int32_t count, const double* x, const double* y) override;
    int32_t getFadeOutCurve(void* event, int32_t* kind, int32_t* count, double* x, double* y) override;
    int32_t createCrossFade(void* first, void* second) override;
    int32_t getCrossFadePartner(void* event, void** partner) override;

    int32_t setVolume(void* event, float volume) override;
    int32_t getVolume(void* event, float* volume) override;
    int32_t setSnapPoint(void* event, const PFilterTime* time) override;
    int32_t getSnapPoint(void* event, PFilterTime* time) override;
    int32_t setClip(void* event, void* clip) override;
    int32_t getClip(void* event, void** clip) override;
    int32_t setMidiChannel(void* event, int16_t channel) override;
    int32_t getMidiChannel(void* event, int16_t* channel) override;
    int32_t setMidiData1(void* event, int16_t value) override;
    int32_t getMidiData1(void* event, int16_t* value) override;
    int32_t setMidiData2(void* event, int16_t value) override;
    int32_t getMidiData2(void* event, int16_t* value) override;
    int32_t setMidiData3(void* event, int16_t value) override;
    int32_t getMidiData3(void* event, int16_t* value) override;

    MContext* getContext() const { return context_; }
    MAccessor* getAccessor() const { return accessor_; }

private:
    ~PFilterEvent();
    // A duration the component gave, as a duration in the event's own domain: directly when
    // both domains are linear or the same, else laid from the event's start.
    double durationInEventDomain(const MEvent* event, const TTime& duration) const;
    void noteChanged(MEvent* event, bool markRange) const;
    int32_t setFadeLength(void* event, const PFilterTime* time, bool fadeIn);
    int32_t setFadeCurve(void* event, int32_t kind, int32_t count, const double* x, const double* y, bool fadeIn);
    int32_t getFadeCurve(void* event, int32_t* kind, int32_t* count, double* x, double* y, bool fadeIn);
    int32_t setMidiByte(void* event, int32_t which, int16_t value);
    int32_t getMidiByte(void* event, int32_t which, int16_t* value);

    uint32_t count_ = 1;
    MContext* context_;
    MAccessor* accessor_;
    std::vector<CmObject*> list_;
    size_t position_ = 0;
    bool iterating_ = false;
};

} // namespace lumetra
