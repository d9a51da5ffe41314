#pragma once
// The undoable changes of one tempo event and one signature event. Each command swaps its
// value with the event's on every run, so undo is the same as execute. Event and node are
// not retained: the order of the undo history keeps them alive.

#include "model/commands/MCommand.h"

namespace lumetra {

class MTempoEvent;
class MTimeSignatureEvent;

class MSetTempoCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MSetTempoCommand, MCommand)
public:
    MSetTempoCommand() = default;
    // The new tempo in BPM; nothing is executed.
    MSetTempoCommand(MTempoEvent* event, MDataNode* node, float tempo);
    MSetTempoCommand(const MSetTempoCommand& other) = default;

    CmObject* clone() const override { return new MSetTempoCommand(*this); }
    // The event takes the tempo and the command keeps the old one; the times are
    // recalculated when the write accessor goes.
    void execute() override;
    void undo() override { execute(); }

    float getTempo() const { return tempo_; }

private:
    float tempo_ = 0.0f;
};

class MTempoTypeCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MTempoTypeCommand, MCommand)
public:
    MTempoTypeCommand() = default;
    // 0 jump, 1 ramp.
    MTempoTypeCommand(MTempoEvent* event, MDataNode* node, int32_t type);
    MTempoTypeCommand(const MTempoTypeCommand& other) = default;

    CmObject* clone() const override { return new MTempoTypeCommand(*this); }
    void execute() override;
    void undo() override { execute(); }

    int32_t getType() const { return type_; }

private:
    int32_t type_ = 0;
};

class MTimeSignatureCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MTimeSignatureCommand, MCommand)
public:
    // Sub-numerators 1 to 3 and the flags of a signature.
    struct Extra {
        int16_t values[4];
    };

    MTimeSignatureCommand() = default;
    // The extra values are kept only when given and different from the event's own.
    MTimeSignatureCommand(MTimeSignatureEvent* event, MDataNode* node, int16_t numerator, int16_t denominator,
                          const Extra* extra = nullptr);
    MTimeSignatureCommand(const MTimeSignatureCommand& other);
    ~MTimeSignatureCommand() override;

    CmObject* clone() const override { return new MTimeSignatureCommand(*this); }
    // The event takes the signature (and the extra values); the later signatures move so
    // that they keep their bars. A node without an accessor changes nothing and records no
    // undo step.
    void execute() override;
    void undo() override { execute(); }

    int16_t getNumerator() const { return numerator_; }
    int16_t getDenominator() const { return denominator_; }
    const Extra* getExtra() const { return extra_; }

private:
    int16_t numerator_ = 0;
    int16_t denominator_ = 0;
    Extra* extra_ = nullptr; // owned
};

void registerTempoCommandClasses();

} // namespace lumetra
