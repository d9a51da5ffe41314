#pragma once
// The data object of one entry of the project browser's tree: the project
// object it shows (the root or an event), what kind of object that is (a word
// of kind flags, tested by value everywhere in the browser) and, below a track
// or part, the edit context that places the object in the project's time.

#include "foundation/object/FShared.h"

#include <cstdint>

namespace lumetra {

class MEditContext;
class MEvent;

class PArrBrowseLink : public FShared {
    LUMETRA_DECLARE_CLASS(PArrBrowseLink, FShared)
public:
    // Kind flags.
    static constexpr uint32_t kSignatureEvent = 0x1;
    static constexpr uint32_t kTempoEvent = 0x4;
    static constexpr uint32_t kMarker = 0x8;
    static constexpr uint32_t kAudioEvent = 0x10;
    static constexpr uint32_t kParamEvent = 0x20;
    static constexpr uint32_t kMidiEvent = 0x40;
    static constexpr uint32_t kTrack = 0x80;
    static constexpr uint32_t kPart = 0x100;
    static constexpr uint32_t kAudioTrack = 0x200;
    static constexpr uint32_t kFolderTrack = 0x400;
    static constexpr uint32_t kMidiTrack = 0x800;
    static constexpr uint32_t kVideoTrack = 0x1000;
    static constexpr uint32_t kAutomationTrack = 0x2000;
    static constexpr uint32_t kMarkerTrack = 0x4000;
    static constexpr uint32_t kMidiPart = 0x8000;
    static constexpr uint32_t kVideoEvent = 0x10000;
    static constexpr uint32_t kMidiNote = 0x20000;
    static constexpr uint32_t kMidiController = 0x40000;
    static constexpr uint32_t kPolyPressure = 0x80000;
    static constexpr uint32_t kScoreEvent = 0x100000;
    static constexpr uint32_t kSmfEvent = 0x200000;
    static constexpr uint32_t kHitPoint = 0x400000;
    static constexpr uint32_t kRegion = 0x800000;
    static constexpr uint32_t kAudioPart = 0x1000000;
    static constexpr uint32_t kTempoTrack = 0x2000000;
    static constexpr uint32_t kSignatureTrack = 0x4000000;
    // Given by the caller: a track whose automation holds events (it shows the
    // two groups below), the "Automation" group (and a device track, shown as
    // one), the "Track Data" group.
    static constexpr uint32_t kWithAutomation = 0x8000000;
    static constexpr uint32_t kAutomationGroup = 0x10000000;
    static constexpr uint32_t kTrackData = 0x20000000;
    static constexpr uint32_t kDeviceTrack = 0x40000000;

    // The class registry's instance: no object.
    PArrBrowseLink() = default;
    // The link of a child entry (parent given) or of the root entry (no parent);
    // the object is retained. Below a MIDI part MIDI events and audio events
    // anywhere get no context and are classified by their kind alone.
    PArrBrowseLink(PArrBrowseLink* parent, CmObject* object, uint32_t flags);
    // A link with the given context (the list editor's root link); both are
    // retained.
    PArrBrowseLink(CmObject* object, MEditContext* context);
    // The same object, kind and context, each retained once more.
    PArrBrowseLink(const PArrBrowseLink& other);
    PArrBrowseLink& operator=(const PArrBrowseLink&) = delete;
    // Takes the list editor's row number off the object and lets object and
    // context go.
    ~PArrBrowseLink() override;

    CmObject* clone() const override { return new PArrBrowseLink(*this); }
    // The object itself, its data node, or another link of the same object.
    bool isEqual(const CmObject* other) const override;

    CmObject* getObject() const { return object_; }
    // The object when it is an event (the root is one too), else none.
    MEvent* getEvent() const;
    uint32_t getKind() const { return kind_; }
    bool is(uint32_t flags) const { return (kind_ & flags) != 0; }
    MEditContext* getContext() const { return context_; }
    // The track that holds the object: the context's track, else the object when
    // it is a track, else the first track up the chain of nodes and the events
    // that show them.
    MEvent* getTrack() const;

    // The kind flags of an object: the caller's flags plus the track bits for a
    // track, else the part bits, else the event bits (the caller's flags are kept
    // for tracks only).
    static uint32_t classify(const CmObject* object, uint32_t callerFlags);
    // Whether a marker marks a position (markers and locator markers do, range
    // markers not).
    static bool isPositionMarker(const CmObject* marker);

    // The list editor's transient row number of an event ('Indx', never stored).
    static uint32_t rowNumberKey();

private:
    CmObject* object_ = nullptr; // counted
    uint32_t kind_ = 0;
    MEditContext* context_ = nullptr; // counted
};

void registerBrowseLinkClasses();

} // namespace lumetra
