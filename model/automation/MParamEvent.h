#pragma once
// One breakpoint of a parameter's automation curve: a position and a value. Between two
// points the value runs in a straight line, after the last one it holds. A point stores
// only its start and value; its length and the span a change of it affects come from its
// neighbours in the list. MParamValueCommand changes a point's value undoably.

#include "model/MEvent.h"
#include "model/commands/MCommand.h"

namespace lumetra {

class MParamEvent : public MEvent {
    LUMETRA_DECLARE_CLASS(MParamEvent, MEvent)
public:
    // Set by the write pass on points written while the control is held.
    static constexpr uint16_t kTouchFlag = 0x8000;
    // Every point is not resizable, cannot be muted and marks a time.
    static constexpr uint16_t kPointFlags = kNotResizable | kNotMutable | kNoShuffle;
    static constexpr int16_t kStoredVersion = 1;
    // The length of the last point: the largest single-precision value.
    static constexpr double kLastLength = 3.4028234663852886e38;
    // The end of the change range of the last point: 365 days.
    static constexpr double kLastChangeEnd = 31536000.0;
    // Where old projects kept a point's parameter tag.
    static constexpr uint32_t kTagId = eventAttributeId("ATag");

    MParamEvent() : MParamEvent(0.0, 0.0f, false) {}
    MParamEvent(double start, float value, bool touch);
    // Start, value and the touch flag on a fresh event base (no selection, no attributes).
    MParamEvent(const MParamEvent& other);

    CmObject* clone() const override { return new MParamEvent(*this); }
    // Only the same object.
    bool isEqual(const CmObject* other) const override { return other == this; }
    std::ostream& printOn(std::ostream& out) const override;
    // f64 start and f32 value, none of the event base's fields. Reading a class version 0
    // record takes a leading int32 first and keeps it as the attribute 'ATag'.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // "Start" and "Value"; a missing key leaves its field.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    void setLength(double) override {}
    // To the next point's start; kLastLength for the last point.
    double getLength() const override;
    // From the previous point's start (0 without one) to the next one's (kLastChangeEnd
    // without one): a change of this point changes the curve between them.
    bool getRange(double& start, double& end, bool deep) const override;
    bool isPointEvent() const override { return true; }
    MDataNode* getParentNode() const override { return owner_; }
    void setParentNode(MDataNode* node) override { owner_ = node; }

    float getValue() const { return value_; }
    void setValue(float value) { value_ = value; }
    bool isTouched() const { return hasFlag(kTouchFlag); }
    MParamEvent* getNext() const { return static_cast<MParamEvent*>(CmIDLink::getNext()); }
    MParamEvent* getPrevious() const { return static_cast<MParamEvent*>(CmIDLink::getPrevious()); }
    // The next point's start and value and true; this point's own and false for the last.
    bool getNextPoint(double& start, float& value) const;

private:
    double start_ = 0.0;
    float value_ = 0.0f;
    MDataNode* owner_ = nullptr; // not counted
};

// Sets one point's value; every run swaps the point's value with the kept one, so undo is
// execute again. Point and node are not retained: the undo history keeps them alive.
class MParamValueCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MParamValueCommand, MCommand)
public:
    MParamValueCommand() = default;
    MParamValueCommand(MParamEvent* point, MDataNode* node, float value);
    MParamValueCommand(const MParamValueCommand& other) = default;

    CmObject* clone() const override { return new MParamValueCommand(*this); }
    void execute() override;
    void undo() override { execute(); }
    // A later change of the same point through the same node merges into this one, which
    // keeps the value from before the first change.
    bool unite(MCommand* next) override;

    MParamEvent* getPoint() const { return static_cast<MParamEvent*>(event_); }
    float getValue() const { return value_; }

private:
    float value_ = 0.0f;
};

void registerAutomationPointClasses();

} // namespace lumetra
