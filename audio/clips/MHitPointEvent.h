#pragma once
// Hitpoints: the transients found in a clip's audio, kept in the clip's event list. A
// hitpoint counts when the user locked it, never when the user disabled it, and otherwise
// by a soft state or by its level against the clip's threshold. MEditHitPointCommand
// changes the user state undoably; MActiveHitPointFilter answers whether one counts.

#include "model/MEvent.h"
#include "model/commands/MCommand.h"

#include <cstdint>

namespace lumetra {

class PAudioClip;

class MHitPointEvent : public MEvent {
    LUMETRA_DECLARE_CLASS(MHitPointEvent, MEvent)
public:
    static constexpr int16_t kClassVersion = 1;
    // The user state in the event's flags word.
    static constexpr uint16_t kLockFlag = MEvent::kOtherLocked; // always counts
    static constexpr uint16_t kMuteFlag = MEvent::kMuted;       // never counts
    // Soft states, which act only while the hitpoint is neither locked nor disabled.
    enum : uint16_t { kSoftOn = 0x4000, kSoftOff = 0x0002 };

    // The position is whole samples; the level is kept in single precision.
    explicit MHitPointEvent(int32_t position = 0, double level = 0.0);
    MHitPointEvent(const MHitPointEvent& other);
    CmObject* clone() const override { return new MHitPointEvent(*this); }

    // Position f64, level f32, the flags word i16 and (from stored version 1 on) the soft
    // flags i16, nothing of the event base.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    void setStart(double position) override { position_ = position; }
    double getStart() const override { return position_; }
    void setLength(double) override {}
    double getLength() const override { return 0.0; }
    const char* getName() const override;

    double getLevel() const { return double(level_); }
    void setLevel(double level) { level_ = float(level); }
    uint16_t getSoftFlags() const { return softFlags_; }
    void setSoftFlags(uint16_t flags) { softFlags_ = flags; }
    void clearSoftFlags() { softFlags_ = 0; }
    // Clears the soft flags; locking also clears the disabled state.
    void setLocked(bool locked);
    bool isLocked() const { return hasFlag(kLockFlag); }
    bool isActive() const;
    bool isDisabled() const;

private:
    double position_ = 0.0;
    float level_ = 0.0f;
    uint16_t softFlags_ = 0;
};

// Whether a hitpoint counts, against the clip's threshold.
class MActiveHitPointFilter : public MEventFilter {
public:
    explicit MActiveHitPointFilter(PAudioClip* clip) : clip_(clip) {}
    bool accept(MEvent* event) override;
    bool accept(CmObject* object);

private:
    PAudioClip* clip_; // not counted
};

// Sets the user state of one hitpoint and keeps the one it replaced, so that executing
// again swaps back: one command serves for do, undo and redo.
class MEditHitPointCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MEditHitPointCommand, MCommand)
public:
    // State bits.
    enum : uint16_t { kStateLocked = 0x1, kStateDisabled = 0x2, kStateSoftOn = 0x4, kStateSoftOff = 0x8 };

    MEditHitPointCommand() = default;
    // Both are retained.
    MEditHitPointCommand(MHitPointEvent* hitpoint, MDataNode* node, uint16_t state);
    MEditHitPointCommand(const MEditHitPointCommand& other);
    ~MEditHitPointCommand() override;
    CmObject* clone() const override { return new MEditHitPointCommand(*this); }

    // The node into the first list, the hitpoint into the second.
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override { execute(); }

    uint16_t getState() const { return stateBits_; }
    MHitPointEvent* getHitPoint() const { return hitpoint_; }
    MDataNode* getNode() const { return node_; }

    // The state bits a hitpoint has now.
    static uint16_t stateOf(const MHitPointEvent& hitpoint);

private:
    MHitPointEvent* hitpoint_ = nullptr;
    MDataNode* node_ = nullptr;
    uint16_t stateBits_ = 0;
};

} // namespace lumetra
