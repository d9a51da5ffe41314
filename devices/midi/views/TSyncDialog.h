#pragma once
// "Synchronization Setup": the timecode source that sync follows, the MTC reader's input
// and the ports that receive MIDI clock. Nothing is stored before OK; OK writes the
// "Transport" settings, re-wires the clock generator and has the transport device choose
// its sync devices again.

#include <cstdint>

#include "ui/controls/UDialog.h"

namespace lumetra {

class CmLinkedList;
class PMidiPortSelector;
class UIntValue;

class TSyncDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(TSyncDialog, UModalDialog)
public:
    enum Source : int32_t { kNone = 1000, kMidiTimecode = 1001, kAudioPositioning = 1002, kLink = 1005 };
    enum Machine : int32_t { kNoMachine = 1003, kMmc = 1004 };
    static constexpr uint32_t kStyle = 8192;
    static constexpr int32_t kPortFlags = 61;
    static constexpr int32_t kRowHeight = 16;

    TSyncDialog();
    ~TSyncDialog() override;
    CmObject* clone() const override { return nullptr; }

    // Makes the dialog, runs it modally, lets it go: the transport device's sync set-up.
    static void run();

    using UModalDialog::update;
    // The radio buttons (1000, 1001, 1005), OK (1) and Cancel (-1).
    void update(CmObject* sender, int32_t hint) override;
    void apply();

    int32_t getTimecodeSource() const { return source_; }
    int32_t getMachineControl() const { return machine_; }
    CmLinkedList* getCandidates() const { return candidates_; }
    CmLinkedList* getChosen() const { return chosen_; }
    PMidiPortSelector* getSelector() const { return selector_; }
    UView* getReaderView() const { return readerView_; }
    UIntValue* getSourceValue(int32_t tag) const;

private:
    UView* readerView_ = nullptr; // a child
    PMidiPortSelector* selector_ = nullptr; // a child
    int32_t source_ = kNone;
    int32_t machine_ = kNoMachine;
    CmLinkedList* candidates_; // owned, not owning
    CmLinkedList* chosen_;     // owned, not owning
    UIntValue* sourceValues_[3] = {};
};

void registerSyncDialogClasses();
// Fills the model's "Sync Setup" seat.
void installSyncDialog();

} // namespace lumetra
