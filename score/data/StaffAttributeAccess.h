#pragma once
// A staff's settings as its track keeps them: the six staff records and the two names,
// attributes of the track event under four-character ids. The getters answer the stored
// record, or the program-wide default when the track has none of that class; the setters
// make the undoable command that stores a copy.

#include "model/MEvent.h"
#include "score/data/StaffSettings.h"

#include <cstdint>

namespace lumetra {

class CmStr;
class MRenameCommand;
class MSetStaffParam;

class StaffAttributeAccess {
public:
    static constexpr uint32_t kPolyphonicId = eventAttributeId("Poly");
    static constexpr uint32_t kKeyClefId = eventAttributeId("Kcdt");
    static constexpr uint32_t kQuantizeId = eventAttributeId("Qant");
    static constexpr uint32_t kDrumId = eventAttributeId("Drum");
    static constexpr uint32_t kSizeId = eventAttributeId("Size");
    static constexpr uint32_t kInstrumentId = eventAttributeId("Inst");
    static constexpr uint32_t kShortNameId = eventAttributeId("Shrt");
    static constexpr uint32_t kLongNameId = eventAttributeId("Long");

    // The track is not retained: the caller keeps it for the access's life.
    explicit StaffAttributeAccess(MEvent* track = nullptr) : track_(track) {}
    StaffAttributeAccess(const StaffAttributeAccess&) = default;
    StaffAttributeAccess& operator=(const StaffAttributeAccess&) = default;
    virtual ~StaffAttributeAccess() = default;

    // The track event of the staff; null when there is none (every getter then answers
    // the defaults, every setter null).
    virtual MEvent* owner() const { return track_; }

    // Not owned by the caller.
    const Polyphonic& polyphonic() const;
    const StaffKeyClefAttrib& keyClef() const;
    const StaffQuantizeAttrib& quantize() const;
    const StaffDrumAttrib& drum() const;
    const StaffSizeAttrib& size() const;
    const StaffInstrumentAttrib& instrument() const;

    // Commands that store a copy of the value; the caller owns them.
    MSetStaffParam* setPolyphonic(const Polyphonic& value) const;
    MSetStaffParam* setKeyClef(const StaffKeyClefAttrib& value) const;
    MSetStaffParam* setQuantize(const StaffQuantizeAttrib& value) const;
    MSetStaffParam* setDrum(const StaffDrumAttrib& value) const;
    MSetStaffParam* setSize(const StaffSizeAttrib& value) const;
    MSetStaffParam* setInstrument(const StaffInstrumentAttrib& value) const;
    MSetStaffParam* setShortName(const char* text) const;
    MSetStaffParam* setLongName(const char* text) const;

    // The stored name into `text`; without one, the track's name when `fallback` is set,
    // else `text` is left as it was. True when `text` was set.
    bool shortName(CmStr& text, bool fallback) const;
    bool longName(CmStr& text, bool fallback) const;
    // The track's own name; empty without a track.
    const char* trackName() const;
    // Renames the track, as an undoable step the caller performs (and owns); an empty text
    // names it "Track". None without a track.
    MRenameCommand* setTrackName(const char* text) const;

private:
    const CmObject* stored(uint32_t id, const char* className) const;
    MSetStaffParam* setter(uint32_t id, CmObject* value) const;
    bool name(uint32_t id, CmStr& text, bool fallback) const;

    MEvent* track_ = nullptr;
};

} // namespace lumetra
