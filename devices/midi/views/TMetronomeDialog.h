#pragma once
// "Metronome Setup": the metronome's settings, its MIDI destination, the two custom click
// sounds and the transport's pre- and post-roll, laid out by the skin's
// "MetronomeSetupDialog". The dialog only answers the controls' values by name, made on
// their first request, and reacts to their changes: the click notes are heard while they
// are edited, the click level changes at once, and nothing is stored before OK, which
// writes every setting and restarts the metronome.

#include <cstdint>

#include "foundation/text/CmStr.h"
#include "ui/skin/UDialogController.h"

namespace lumetra {

class PMidiOutput;
class TMetronome;

class TMetronomeDialog : public UDialogController {
    LUMETRA_DECLARE_CLASS(TMetronomeDialog, UDialogController)
public:
    static constexpr const char* kTemplateName = "MetronomeSetupDialog";
    static constexpr uint32_t kDialogFlags = 0x2000;
    static constexpr int32_t kOutputFlags = 12;
    static constexpr const char* kNotConnected = "Not Connected";
    // The owner tags of the values.
    enum Tag : int32_t {
        kOutputTag = 1000,
        kMidiClickTag = 1001,
        kHighNoteTag = 1002,
        kHighVelocityTag = 1003,
        kLowNoteTag = 1004,
        kLowVelocityTag = 1005,
        kAudioClickTag = 1006,
        kBeepTag = 1008,
        kBeepVolumeTag = 1009,
        kCustomTag = 1010,
        kHighBrowseTag = 1011,
        kHighSoundVolumeTag = 1012,
        kLowBrowseTag = 1013,
        kLowSoundVolumeTag = 1014,
        kPrecountTag = 1015,
        kUseMasterTag = 1017,
        kUseSignatureTag = 1018,
        kChannelTag = 4006,
        // The transport device's own values.
        kPreRollTag = 4034,
        kPostRollTag = 4035,
    };
    // The named values the dialog keeps (the rolls are the transport device's own).
    static constexpr int32_t kValueCount = 26;

    TMetronomeDialog();
    ~TMetronomeDialog() override;

    // The named value, made and initialised from the settings on its first request; null
    // for any other name.
    UValue* findValue(const char* name, uint32_t selector) override;
    // The value of the name when a control asked for it, else null; makes nothing.
    UValue* peekValue(const char* name) const;

    using UDialogController::update;
    void update(CmObject* sender, int32_t hint) override;
    // OK: every asked-for value into the metronome's settings, then the metronome restarts.
    void saveSettings();

    const CmStr& getOutputDeviceName() const { return outputDevice_; }
    const CmStr& getOutputPortName() const { return outputPort_; }
    PMidiOutput* getPlaceholderOutput() const { return placeholder_; }

private:
    UValue* makeValue(int32_t index);
    UValue* makeOutputValue();
    void outputChosen(UValue* value);
    void preview(bool accent);
    void chooseSound(bool high);
    int32_t intOf(const char* name, int32_t fallback) const;

    TMetronome* metronome_; // not retained
    CmStr section_;
    CmStr outputDevice_;
    CmStr outputPort_;
    PMidiOutput* placeholder_ = nullptr; // owned, registered nowhere
    UValue* values_[kValueCount] = {};
};

// Runs the dialog modally and lets it go; answers 0. The transport device's "Metronome
// Setup".
int32_t openMetronomeDialog();

void registerMetronomeDialogClasses();
// Fills the model's "Metronome Setup" seat.
void installMetronomeDialog();

} // namespace lumetra
