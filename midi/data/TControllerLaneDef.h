#pragma once
// One controller lane of a MIDI editor as a part and a window layout keep it: its height,
// what it shows and the controller or note it shows. A part's lanes are an owning list of
// these under the part event's "CoLa" attribute, top lane first, so they are saved, loaded
// and copied with the part. Lists from files are held to what the editors can show.

#include <cstdint>

#include "foundation/object/CmObject.h"
#include "model/MEvent.h"

namespace lumetra {

class CmLinkedList;
class FAttributes;

class TControllerLaneDef : public CmObject {
    LUMETRA_DECLARE_CLASS(TControllerLaneDef, CmObject)
public:
    // The kinds, in the order of the lane selector's first items.
    enum ViewMode : int16_t {
        kUnset = -1,
        kVelocity = 0,
        kPitchBend = 1,
        kAfterTouch = 2,
        kPolyPressure = 3,
        kProgramChange = 4,
        kSysex = 5,
        kController = 6,
    };
    static constexpr int32_t kMaxController = 127;
    static constexpr int32_t kMaxLaneHeight = 4096;
    static constexpr int32_t kMaxLanes = 64;
    static constexpr uint32_t kPartAttribute = eventAttributeId("CoLa");
    // The window layout's keys.
    static constexpr const char* kHeightKey = "Controller Height";
    static constexpr const char* kViewModeKey = "View Mode";
    static constexpr const char* kControllerKey = "Controller";
    static constexpr const char* kCountKey = "NumControllers";

    TControllerLaneDef() = default;
    TControllerLaneDef(int32_t laneHeight, int16_t viewMode, int16_t controller)
        : laneHeight(laneHeight), viewMode(viewMode), controller(controller)
    {
    }
    TControllerLaneDef(const TControllerLaneDef&) = default;
    CmObject* clone() const override { return new TControllerLaneDef(*this); }

    // int32 laneHeight, int16 viewMode, int16 controller.
    bool write(FArchive& archive) override;
    // What was stored, held to the editors' range (sanitize); false when the archive
    // reports an error afterwards.
    bool read(FArchive& archive) override;
    // A kind outside 0..6 becomes Velocity, the controller 0..127, the height 0..4096.
    void sanitize();

    int32_t laneHeight = 0;
    int16_t viewMode = kUnset;
    int16_t controller = 0;
};

// A new empty list that owns its definitions.
CmLinkedList* newLaneList();
// A new owning list of sanitized copies of what the object holds, at most kMaxLanes; an
// object that is not a list of definitions gives one Velocity lane. None for none.
CmLinkedList* copyLaneList(CmObject* stored);
// The part's stored lanes as a new sanitized list (the caller releases it); none when the
// part keeps none.
CmLinkedList* getPartLanes(const MEvent* part);
// The part adopts the list under "CoLa" (none removes the attribute).
void setPartLanes(MEvent* part, CmLinkedList* lanes);

// A layout record's lanes: each lane appended to the three repeated integer lists, then
// the count.
void writeLayoutLanes(FAttributes& attributes, const CmLinkedList& lanes);
// "NumControllers" definitions (at most kMaxLanes) from the next entries of the three
// lists (a missing entry keeps the default; a missing kind is Velocity), sanitized, the
// lists rewound afterwards; none without the count.
CmLinkedList* readLayoutLanes(FAttributes& attributes);

void registerControllerLaneClasses();

} // namespace lumetra
