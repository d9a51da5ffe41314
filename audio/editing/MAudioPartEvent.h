#pragma once
// Audio parts: the content (MAudioPart, a part node holding audio events at positions
// relative to the part) and its placement on an audio track (MAudioPartEvent: start,
// length, content offset and a stacking order among overlapping parts). Several
// placements may share one content.

#include "model/MPartEvent.h"

#include <cstdint>

namespace lumetra {

class MEventOperations;
class TTimeDomain;

class MAudioPart : public MPartNode {
    LUMETRA_DECLARE_CLASS(MAudioPart, MPartNode)
public:
    explicit MAudioPart(const char* name = nullptr) : MPartNode(name) {}
    // The events duplicated through the copier (plain clones without one).
    MAudioPart(const MAudioPart& source, MEventOperations* copier) : MPartNode(source, copier) {}
    MAudioPart(const MAudioPart& source) : MPartNode(source) {}

    CmObject* clone() const override { return new MAudioPart(*this); }
};

class MAudioPartEvent : public MPartEvent {
    LUMETRA_DECLARE_CLASS(MAudioPartEvent, MPartEvent)
public:
    MAudioPartEvent() = default;
    // A new, empty audio part of that name and domain becomes the content.
    MAudioPartEvent(const char* name, const TTimeDomain& domain);
    // Start, length, flags (less selected, recording and group membership), offset and
    // z-order of the source; with share its content, else a duplicate of it made through
    // the audio part operations (none when the source has none).
    MAudioPartEvent(const MAudioPartEvent& other, bool share);
    MAudioPartEvent(const MAudioPartEvent& other) : MAudioPartEvent(other, false) {}

    CmObject* clone() const override { return new MAudioPartEvent(*this, false); }
    // The event form, then the z-order (int32).
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The event attributes plus "Z-Order".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // "TestConstraints" corrects the fades and crossfades of the part's events after the
    // message's "Action"; everything else goes to the base.
    bool handleMessage(FMessage* message) override;

    // 0: an independent copy; 1: a new part event in its default state with a new, empty
    // part of this one's name and domain; 2: a copy sharing the content.
    MEvent* copy(int32_t mode) const override;
    void setOffset(double offset) override { offset_ = offset; }
    double getOffset() const override { return offset_; }
    int32_t getZOrder() const { return zOrder_; }
    void setZOrder(int32_t order) { zOrder_ = order; }
    // The stacking order is what the event base calls priority.
    int32_t getPriority() const override { return zOrder_; }
    void setPriority(int32_t order) override { zOrder_ = order; }

    // Another audio part joins as part events join; an audio event joins the content (the
    // part grows to hold it, its content staying in place). None for anything else. The
    // caller owns the answer; neither event changes.
    MEvent* glue(const MContext& context, MEvent* other) override;

    // The topmost of the part's events that cover the global position t (context: the frame
    // holding this part): the highest lane, then the highest z-order, then the latest start;
    // events of a nested audio part answer from inside it. None when nothing covers t.
    MEvent* findEventAt(const MContext& context, double t);

    // The one audio part operations object, shared by every audio part event: the Audio
    // menu's layer installs it; until then the audio events' operations.
    MEventOperations* getOperations() const override;
    static void installOperations(MEventOperations* operations);

private:
    double offset_ = 0.0;
    int32_t zOrder_ = -1;
};

// Makes audio part events what the audio tracks' gluing creates (the layer's registration
// does, with the two classes).
void installAudioPartMaker();

} // namespace lumetra
