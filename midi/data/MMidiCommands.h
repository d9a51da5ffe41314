#pragma once
// The undoable changes of single MIDI values: pitch, channel and data bytes of an event,
// a controller lane value, the bytes of a system-exclusive event, a note's quantized
// start or length and the freezing of a quantize, a part's transpose, and the type and
// data of a stored MIDI file meta event. Each command keeps the value to put in; after
// every execution or undo it keeps the value the event had before, so undo is the same
// run again.

#include "model/commands/MAttributeCommand.h"
#include "model/commands/MCommand.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class MMidiEvent;
class MMidiNote;
class MMidiPartEvent;
class MSmfEvent;
class PSysexChunk;

class MMidiPitchCommand : public MVerticalCommand {
    LUMETRA_DECLARE_CLASS(MMidiPitchCommand, MVerticalCommand)
public:
    MMidiPitchCommand() = default;
    MMidiPitchCommand(MEvent* event, MDataNode* node, int32_t key) : MVerticalCommand(event, node, key) {}
    CmObject* clone() const override { return new MMidiPitchCommand(*this); }
};

// The swap of one integer value of a MIDI event; consecutive changes of the same event
// in the same node unite into one undo step.
class MMidiValueCommand : public MEventCommand {
public:
    void execute() override;
    void undo() override { execute(); }
    bool unite(MCommand* next) override;

    int32_t getStoredValue() const { return value_; }
    void setTarget(MEvent* event, MDataNode* node, int32_t value);

protected:
    MMidiValueCommand() = default;
    MMidiValueCommand(MEvent* event, MDataNode* node, int32_t value) : MEventCommand(event, node), value_(value) {}

    virtual int32_t get(const MMidiEvent& event) const = 0;
    virtual void set(MMidiEvent& event, int32_t value) const = 0;

    int32_t value_ = 0;
};

#define LUMETRA_MIDI_VALUE_COMMAND(Name)                                                               \
    class Name : public MMidiValueCommand {                                                           \
        LUMETRA_DECLARE_CLASS(Name, MCommand)                                                         \
    public:                                                                                           \
        Name() = default;                                                                             \
        Name(MEvent* event, MDataNode* node, int32_t value) : MMidiValueCommand(event, node, value) {} \
        CmObject* clone() const override { return new Name(*this); }                                  \
                                                                                                      \
    protected:                                                                                        \
        int32_t get(const MMidiEvent& event) const override;                                         \
        void set(MMidiEvent& event, int32_t value) const override;                                   \
    };

LUMETRA_MIDI_VALUE_COMMAND(MMidiChannelCommand)
LUMETRA_MIDI_VALUE_COMMAND(MMidiData1Command)
LUMETRA_MIDI_VALUE_COMMAND(MMidiData2Command)
LUMETRA_MIDI_VALUE_COMMAND(MMidiData3Command)
// Controller lanes: the kind's main value (14 bits for pitch bend).
LUMETRA_MIDI_VALUE_COMMAND(MMidiCVerticalCommand)

#undef LUMETRA_MIDI_VALUE_COMMAND

class MMidiPartTransposeCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MMidiPartTransposeCommand, MCommand)
public:
    MMidiPartTransposeCommand() = default;
    MMidiPartTransposeCommand(MEvent* part, MDataNode* node, int16_t transpose)
        : MEventCommand(part, node), transpose_(transpose)
    {
    }
    CmObject* clone() const override { return new MMidiPartTransposeCommand(*this); }
    void execute() override;
    void undo() override { execute(); }
    bool unite(MCommand* next) override;

    int16_t getStoredValue() const { return transpose_; }

private:
    int16_t transpose_ = 0;
};

// Swaps the chunk of a system-exclusive event; the command holds one reference to the
// chunk it keeps.
class MMidiSysexCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MMidiSysexCommand, MCommand)
public:
    MMidiSysexCommand() = default;
    MMidiSysexCommand(MEvent* sysex, MDataNode* node, PSysexChunk* chunk);
    MMidiSysexCommand(const MMidiSysexCommand& other);
    ~MMidiSysexCommand() override;
    CmObject* clone() const override { return new MMidiSysexCommand(*this); }
    void execute() override;
    void undo() override { execute(); }

    PSysexChunk* getStoredChunk() const { return chunk_; }

private:
    PSysexChunk* chunk_ = nullptr; // counted
};

// Moves (mode 0) or sizes (mode 1) a note so that its initial offsets remember where it
// was; undo restores position, length and offsets exactly.
class MNoteQuantizeCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MNoteQuantizeCommand, MCommand)
public:
    enum Mode : int32_t { kStart = 0, kLength = 1 };

    MNoteQuantizeCommand() = default;
    MNoteQuantizeCommand(MEvent* note, MDataNode* node, double value, int32_t mode)
        : MEventCommand(note, node), value_(value), mode_(mode)
    {
    }
    CmObject* clone() const override { return new MNoteQuantizeCommand(*this); }
    // Without a write accessor nothing changes and the action is not kept for undo.
    void execute() override;
    void undo() override { execute(); }

    double getStoredValue() const { return value_; }

private:
    double value_ = 0.0;
    int32_t mode_ = kStart;
};

// Makes a quantized note's position and length its own: both initial offsets become 0.
class MNoteFreezeCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MNoteFreezeCommand, MCommand)
public:
    MNoteFreezeCommand() = default;
    MNoteFreezeCommand(MEvent* note, MDataNode* node) : MEventCommand(note, node) {}
    CmObject* clone() const override { return new MNoteFreezeCommand(*this); }
    void execute() override;
    void undo() override;

private:
    double startOffset_ = 0.0;
    double lengthOffset_ = 0.0;
};

// Swaps the data of a stored meta event.
class MSmfBufferCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MSmfBufferCommand, MCommand)
public:
    MSmfBufferCommand() = default;
    MSmfBufferCommand(MEvent* event, MDataNode* node, const uint8_t* bytes, int32_t count);
    CmObject* clone() const override { return new MSmfBufferCommand(*this); }
    void execute() override;
    void undo() override { execute(); }

    const std::vector<uint8_t>& getStoredData() const { return data_; }

private:
    std::vector<uint8_t> data_;
};

// Swaps the type and data of a stored meta event.
class MSmfTypeCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MSmfTypeCommand, MCommand)
public:
    MSmfTypeCommand() = default;
    MSmfTypeCommand(MEvent* event, MDataNode* node, uint8_t type, const uint8_t* bytes, int32_t count);
    CmObject* clone() const override { return new MSmfTypeCommand(*this); }
    void execute() override;
    void undo() override { execute(); }

    uint8_t getStoredType() const { return type_; }
    const std::vector<uint8_t>& getStoredData() const { return data_; }

private:
    uint8_t type_ = 0;
    std::vector<uint8_t> data_;
};

void registerMidiCommandClasses();

} // namespace lumetra
