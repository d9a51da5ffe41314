#pragma once
// One physical control of a remote: bound to a value (a fader, a button) or to a command
// (a command button), converting between the control's MIDI position and the value.

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

#include <cstdint>

namespace lumetra {

class UValue;

class PRemoteControl : public FShared {
    LUMETRA_DECLARE_CLASS(PRemoteControl, FShared)
public:
    static constexpr uint32_t kTouched = 1;

    explicit PRemoteControl(const char* name = "", UValue* value = nullptr);
    PRemoteControl(const PRemoteControl&) = delete;
    ~PRemoteControl() override;
    CmObject* clone() const override { return nullptr; }

    // Tells the hardware the value's new position; nothing here.
    virtual void valueChanged() {}
    // Takes the value's position in MIDI units; none leaves the position as it was.
    virtual void bindValue(UValue* value);
    virtual bool isTouched() const;
    // Ends an open edit of the value.
    virtual void releaseTouch();
    // One edit bracket per touch: a second touch opens none.
    virtual void setTouched(bool touched);
    // Toggles the value between its minimum and maximum.
    virtual void press(bool pressed);

    void setName(const char* name) { name_ = name ? name : ""; }
    const char* getName() const { return name_.text(); }
    UValue* getValue() const { return value_; }
    int32_t getMidiValue() const { return midiValue_; }
    int32_t getMidiMaximum() const { return midiMaximum_; }
    void setMidiMaximum(int32_t maximum) { midiMaximum_ = maximum; }
    uint32_t getFlags() const { return flags_; }
    // From the hardware: clamps, then moves the value.
    void setMidiValue(int32_t midi);

    void update(CmObject* sender, int32_t hint) override;

protected:
    // A copy's own name, the same value (retained and followed), position, maximum and flags;
    // the copy holds no touch, which opened an edit for the original alone.
    void copyControlInto(PRemoteControl& copy) const;

    CmStr name_;
    UValue* value_ = nullptr; // retained
    int32_t midiValue_ = 0;
    int32_t midiMaximum_ = 127;
    uint32_t flags_ = 0;
};

class PRemoteFader : public PRemoteControl {
    LUMETRA_DECLARE_CLASS(PRemoteFader, PRemoteControl)
public:
    using PRemoteControl::PRemoteControl;
};

class PRemoteButton : public PRemoteControl {
    LUMETRA_DECLARE_CLASS(PRemoteButton, PRemoteControl)
public:
    explicit PRemoteButton(const char* name = "") : PRemoteControl(name) { midiMaximum_ = 1; }
};

class PRemoteCommandButton : public PRemoteControl {
    LUMETRA_DECLARE_CLASS(PRemoteCommandButton, PRemoteControl)
public:
    explicit PRemoteCommandButton(const char* name = "", const char* category = "", const char* command = "");

    // The control's copy with its own category and command names.
    CmObject* clone() const override;

    void setCommand(const char* category, const char* command);
    const char* getCategory() const { return category_.text(); }
    const char* getCommand() const { return command_.text(); }
    // On press: the registered command, or a temporary one of the same names.
    void press(bool pressed) override;

private:
    CmStr category_;
    CmStr command_;
};

// A command button's assignment as the settings keep it.
class PCommandDesc : public CmObject {
    LUMETRA_DECLARE_CLASS(PCommandDesc, CmObject)
public:
    PCommandDesc() = default;
    PCommandDesc(const char* category, const char* command) : category(category), command(command) {}
    CmObject* clone() const override { return new PCommandDesc(*this); }
    // The two strings, category first; read with the archive's bounded string reads.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    CmStr category;
    CmStr command;
};

void registerRemoteControlClasses();

} // namespace lumetra
