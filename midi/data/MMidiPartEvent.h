#pragma once
// The placement of a MIDI part on a MIDI track: a part event with a content offset, a
// drawing order among overlapping parts and a transpose that the player adds to its
// notes. Splitting, chasing in the cycle and editing follow the MIDI setup.

#include "model/MEventOperations.h"
#include "model/MPartEvent.h"

namespace lumetra {

class GAction;

class TTimeDomain;

class MMidiPartEvent : public MPartEvent {
    LUMETRA_DECLARE_CLASS(MMidiPartEvent, MPartEvent)
public:
    static constexpr int16_t kClassVersion = 1;
    // Set by a read outside an in-memory copy: the content has yet to take its parent's
    // time domain.
    static constexpr uint16_t kAdoptsParentDomain = 0x2000;

    MMidiPartEvent() = default;
    // A new empty MIDI part of that name and domain becomes the content.
    MMidiPartEvent(const char* name, const TTimeDomain& domain);
    // With share the source's content is shown too; without, the copy gets a clone.
    MMidiPartEvent(const MMidiPartEvent& other, bool share);
    MMidiPartEvent(const MMidiPartEvent& other) : MMidiPartEvent(other, false) {}

    CmObject* clone() const override { return new MMidiPartEvent(*this, false); }
    // The MEvent fields, then int32 zOrder and int16 transpose.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The MEvent form plus "Z-Order", and "Transpose" when it is not 0.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // Forwarded to the content; false without one.
    bool handleMessage(FMessage* message) override;
    // 1: an empty MIDI part of the same name and domain; 2: a copy sharing the content.
    MEvent* copy(int32_t mode) const override;
    void setOffset(double offset) override { offset_ = offset; }
    double getOffset() const override { return offset_; }
    // The first parent given after a read hands its time domain to the content.
    void setParentNode(MDataNode* node) override;
    // Events across the position are cut only when the MIDI setup says so.
    bool split(const MContext& context, double position, MEvent*& left, MEvent*& right) override;
    // The operations of MIDI parts, which accept MIDI events: the installed ones (the MIDI
    // functions install theirs at start-up), else MMidiPartOperations.
    MEventOperations* getOperations() const override;
    // Not owned; none puts MMidiPartOperations back.
    static void installOperations(MEventOperations* operations);
    bool chasesAtCycleWrap() const override;

    int32_t getZOrder() const { return zOrder_; }
    void setZOrder(int32_t order) { zOrder_ = order; }
    int16_t getTranspose() const { return transpose_; }
    void setTranspose(int16_t semitones) { transpose_ = semitones; }

private:
    double offset_ = 0.0;
    int32_t zOrder_ = -1;
    int16_t transpose_ = 0;
};

// The edit operations of MIDI parts without the MIDI functions: the default ones, taking
// MIDI events.
class MMidiPartOperations : public MEventOperations {
public:
    static MMidiPartOperations& get();
    bool accepts(CmObject* object) override { return object && object->isA("MMidiEvent"); }
    int32_t performAction(CmObject* holder, GAction* action, CmObject* extra) override;
};

// The actions of MIDI parts and tracks that the MIDI editors answer (the "Edit" actions
// naming a MIDI editor): the editors' library installs its answer at start-up; without one
// such actions are not handled (0). extra is what the framework passes with the action.
using MidiEditorActionHandler = int32_t (*)(CmObject* holder, GAction* action, CmObject* extra);
void setMidiEditorActionHandler(MidiEditorActionHandler handler);
int32_t performMidiEditorAction(CmObject* holder, GAction* action, CmObject* extra);

} // namespace lumetra
