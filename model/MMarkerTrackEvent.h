#pragma once
// The marker track of a project: a master track whose start-ordered list node holds the
// position markers, the cycle markers and the two locator markers. It has no player, no
// device connection and no channel, is never copied or duplicated, and ignores the change
// notifications other tracks react to. Its marker device builds it and keeps it; a track
// made by the "Track Class" component has no device and numbers from its own node.

#include "model/MEventOperations.h"
#include "model/MTrackEvent.h"

namespace lumetra {

class MMacroCommand;
class MMarkerEvent;
class MRangeMarkerEvent;
class PMarkerDevice;
class TTimeDomain;

class MMarkerTrackEvent : public MTrackEvent {
    LUMETRA_DECLARE_CLASS(MMarkerTrackEvent, MTrackEvent)
public:
    // Empty, without device (for archives).
    MMarkerTrackEvent();
    // Over a new list node with the name, in the root's musical domain; with a device the
    // two locator markers are made at once.
    MMarkerTrackEvent(MRoot* root, const char* nodeName, PMarkerDevice* device);
    MMarkerTrackEvent(const MMarkerTrackEvent& other);
    ~MMarkerTrackEvent() override;

    CmObject* clone() const override { return new MMarkerTrackEvent(*this); }
    void update(CmObject*, int32_t) override {}
    // Then every locator marker takes the node's domain.
    bool read(FArchive& archive) override;
    bool loadAttributes(FAttributes& attributes) override;
    // The node's domain follows the root's maps, and the locator markers follow the node.
    void setRoot(MRoot* root) override;
    MEvent* copy(int32_t) const override { return nullptr; }
    bool duplicate(MEvent*&, MEvent*&) override { return false; }
    bool activate() override { return true; }
    bool deactivate() override { return true; }
    // An empty node first gains its two locator markers.
    void addNodeUser(MDataNode* from) override;
    // Taking the track out of a list leaves its locator markers linked: only the marker
    // device unlinks them.
    void removeNodeUser(MDataNode*) override {}
    MEventOperations* getOperations() const override;

    // The commands that re-express every marker in the new domain, added to the macro:
    // a domain command for each locator marker, a size command for each marker, and the
    // node's domain command last. Nothing when the node already has the domain. The
    // context is the frame of the node that holds the track.
    void collectDomainChange(const MContext& context, MMacroCommand* macro, const TTimeDomain& domain) override;

    PMarkerDevice* getDevice() const { return device_; }
    void setDevice(PMarkerDevice* device) { device_ = device; }

    // Numbering over a marker node, in two series: position and locator markers, and
    // cycle markers. The next ID is the smallest positive one the series leaves free.
    static int32_t newId(MDataNode* node, bool cycle);
    // The first marker of the series with the ID, in node order.
    static MMarkerEvent* findMarker(MDataNode* node, int32_t id, bool cycle);

private:
    void addLocatorMarkers();
    void adoptNodeDomain();

    PMarkerDevice* device_ = nullptr; // not counted: the device owns the track
};

// The edit operations of markers.
class MMarkerOperations : public MEventOperations {
public:
    static MMarkerOperations& instance();

    bool accepts(CmObject* object) override;
    // A marker with ID 0 is numbered in its series.
    MEvent* placeEvent(const MContext* context, CmObject* object, double global) override;
    // A cycle marker for a non-zero variant, else a position marker, numbered.
    MEvent* createEvent(const MContext& context, int32_t variant) override;
    // Markers at or after the time move; cycle markers across it grow. A position-locked
    // marker at or after the time, or a spanning cycle marker locked against other edits,
    // refuses the whole gap (a check answers false; nothing is collected).
    bool insertTime(MEditTransaction& transaction, const MContext& context, double start, double length,
                    bool checkOnly, bool shiftLocal, MAccessor* accessor) override;
    // Markers after the span move back, those inside go, cycle markers across it shrink.
    bool deleteTime(MEditTransaction& transaction, const MContext& context, double start, double length,
                    bool checkOnly, bool shiftLocal, MAccessor* accessor) override;
    bool deletesOverlaps() override { return false; }
};

void registerMarkerTrackClasses();
void registerMarkerTrackKind();

} // namespace lumetra
