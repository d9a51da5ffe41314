#pragma once
// The settings dialogs the MIDI functions show before they run: "Transpose", "Velocity"
// and "Delete Notes". Each shows the values of its settings section and writes them back
// only on OK; run answers whether the user confirmed.

#include "ui/controls/UDialog.h"

#include <cstdint>

namespace lumetra {

class PBarRange;
class PMidiNoteValue;
class URadioGroup;
class UIntValue;
class UStringListValue;
class UValue;
class UValueBox;

// The base of the three: the OK (tag 1) and Cancel (tag -1) buttons and the ok flag.
class PMidiFunctionDialog : public UModalDialog {
public:
    static constexpr int32_t kOk = 1;
    static constexpr int32_t kCancel = -1;

    bool isConfirmed() const { return ok_; }
    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;

protected:
    PMidiFunctionDialog() = default;
    PMidiFunctionDialog(int32_t width, int32_t height, const char* title);
    // The settings section the OK writes.
    virtual void write() = 0;
    // A value of the dialog changed (OK and Cancel excepted). Named apart from CmObject::changed,
    // the notice to the dialog's dependents, which it must not take the place of.
    virtual void valueChanged(int32_t tag) = 0;
    // The buttons below the frame, the dialog placed on the screen.
    void finish(const char* helpTopic);
    // The frame the rows stand in, and the next row's rectangle inside it.
    UView* rows();
    URect nextRow();
    UValueBox* addValueBox(UValue* value, const char* label);
    // Values the dialog listens to (owner, tag) and keeps one reference to.
    template <class Value>
    Value* own(Value* value, int32_t tag);

    struct Metrics {
        int32_t spacing = 8, button = 24, row = 20, label = 80;
    };
    Metrics metrics_;

private:
    UView* frame_ = nullptr;
    int32_t nextTop_ = 0;
    bool ok_ = false;
};

class PTransposeSetupDialog : public PMidiFunctionDialog {
    LUMETRA_DECLARE_CLASS(PTransposeSetupDialog, UModalDialog)
public:
    static constexpr int32_t kTopTag = 1001, kBottomTag = 1002, kUseRangeTag = 1003;

    PTransposeSetupDialog();
    ~PTransposeSetupDialog() override;
    CmObject* clone() const override { return nullptr; }
    // Shows the dialog modally; true on OK (the settings are then written).
    static bool run();
    // Fills the section with the defaults when it is empty.
    static bool fillSettingsDefaults();

    UIntValue* getAmount() const { return amount_; }
    PMidiNoteValue* getTop() const { return top_; }
    PMidiNoteValue* getBottom() const { return bottom_; }
    UValue* getUseRange() const { return useRange_; }

private:
    void write() override;
    void valueChanged(int32_t tag) override;

    UIntValue* amount_ = nullptr;
    PMidiNoteValue* top_ = nullptr;
    PMidiNoteValue* bottom_ = nullptr;
    UValue* useRange_ = nullptr;
};

class PVelocitySetupDialog : public PMidiFunctionDialog {
    LUMETRA_DECLARE_CLASS(PVelocitySetupDialog, UModalDialog)
public:
    static constexpr int32_t kTypeTag = 1002, kValue1Tag = 1003, kValue2Tag = 1004;

    PVelocitySetupDialog();
    ~PVelocitySetupDialog() override;
    CmObject* clone() const override { return nullptr; }
    static bool run();
    static bool fillSettingsDefaults();

    UStringListValue* getType() const { return type_; }
    UIntValue* getValue1() const { return value1_; }
    UIntValue* getValue2() const { return value2_; }
    UValueBox* getBox1() const { return box1_; }
    UValueBox* getBox2() const { return box2_; }

private:
    void write() override;
    void valueChanged(int32_t tag) override;
    // The ranges, enabled states and labels of the type.
    void applyType();

    UStringListValue* type_ = nullptr;
    UIntValue* value1_ = nullptr;
    UIntValue* value2_ = nullptr;
    UValueBox* box1_ = nullptr;
    UValueBox* box2_ = nullptr;
};

class PRemoveNotesSetupDialog : public PMidiFunctionDialog {
    LUMETRA_DECLARE_CLASS(PRemoveNotesSetupDialog, UModalDialog)
public:
    static constexpr int32_t kUseTicksTag = 1004, kUseVelocityTag = 1005, kMinTicksTag = 1006, kBarTicksTag = 1007;

    PRemoveNotesSetupDialog();
    ~PRemoveNotesSetupDialog() override;
    CmObject* clone() const override { return nullptr; }
    static bool run();
    static bool fillSettingsDefaults();

    UIntValue* getMinTicks() const { return minTicks_; }
    UIntValue* getMinVelocity() const { return minVelocity_; }
    UValue* getUseTicks() const { return useTicks_; }
    UValue* getUseVelocity() const { return useVelocity_; }
    UStringListValue* getCombination() const { return combination_; }
    PBarRange* getBarRange() const { return barRange_; }
    UIntValue* getBarTicks() const { return barTicks_; }

private:
    void write() override;
    void valueChanged(int32_t tag) override;

    UIntValue* minTicks_ = nullptr;
    UIntValue* barTicks_ = nullptr;
    PBarRange* barRange_ = nullptr; // a child
    UIntValue* minVelocity_ = nullptr;
    UValue* useTicks_ = nullptr;
    UValue* useVelocity_ = nullptr;
    UStringListValue* combination_ = nullptr;
};

// The choice of "Dissolve Part": "Separate Channels" (0) or "Separate Pitches" (1); a
// choice that is not possible is disabled.
class PMidiDissolveOptionsDialog : public PMidiFunctionDialog {
    LUMETRA_DECLARE_CLASS(PMidiDissolveOptionsDialog, UModalDialog)
public:
    PMidiDissolveOptionsDialog();
    PMidiDissolveOptionsDialog(bool channelsPossible, bool pitchesPossible);
    CmObject* clone() const override { return nullptr; }
    // Shows the dialog modally; true on OK with the choice.
    static bool run(bool channelsPossible, bool pitchesPossible, int32_t& choice);

    URadioGroup* getGroup() const { return group_; }

private:
    void write() override {}
    void valueChanged(int32_t) override {}

    URadioGroup* group_ = nullptr; // a child
};

// The options of "Merge Midi": "Include Inserts" and "Include Sends" (whether the tracks'
// insert effects and send effects shape what is merged), "Erase Destination".
class PMidiMergeOptionsDialog : public PMidiFunctionDialog {
    LUMETRA_DECLARE_CLASS(PMidiMergeOptionsDialog, UModalDialog)
public:
    // The dialog itself; the default constructor is the class factory's empty one.
    explicit PMidiMergeOptionsDialog(bool);
    PMidiMergeOptionsDialog();
    ~PMidiMergeOptionsDialog() override;
    CmObject* clone() const override { return nullptr; }
    static bool run(bool& includeInserts, bool& includeSends, bool& eraseDestination);

    UValue* getIncludeInserts() const { return includeInserts_; }
    UValue* getIncludeSends() const { return includeSends_; }
    UValue* getEraseDestination() const { return eraseDestination_; }

private:
    void write() override {}
    void valueChanged(int32_t) override {}

    UValue* includeInserts_ = nullptr;
    UValue* includeSends_ = nullptr;
    UValue* eraseDestination_ = nullptr;
};

// The classes and the start-up hooks that fill the sections.
void registerMidiFunctionDialogs();

} // namespace lumetra
