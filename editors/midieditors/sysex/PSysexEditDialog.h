#pragma once
// The system-exclusive editor's window: a modal dialog over one message whose content the
// skin's "SysexEditor" lays out. Opened on a system-exclusive event by the controller lane
// of the MIDI editors and by the list's Comment cell; a confirmed change reaches the event
// through the caller's undoable command, never from here.

#include <cstdint>

#include "ui/controls/UDialog.h"

namespace lumetra {

class MEditContext;
class MMidiEvent;
class PSysexChunk;
class PSysexEditController;

class PSysexEditDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(PSysexEditDialog, UModalDialog)
public:
    static constexpr const char* kTemplateName = "SysexEditor";
    static constexpr const char* kSettingsKey = "sysexeditor";
    static constexpr uint32_t kDialogStyle = kStyleKeepPosition;
    static constexpr uint16_t kConfirmed = 0x1;

    PSysexEditDialog() = default;
    // The chunk is read, never changed; the context (may be none) is the event's.
    PSysexEditDialog(const PSysexChunk* data, MEditContext* context, bool hexMode);
    ~PSysexEditDialog() override;

    // The bytes as they stand (one reference for the caller).
    PSysexChunk* getData() const;
    bool isConfirmed() const { return (result_ & kConfirmed) != 0; }
    PSysexEditController* getController() const { return controller_; }
    // False when the skin has no "SysexEditor": such a dialog has nothing to show.
    bool hasContent() const { return content_ != nullptr; }
    bool handleMessage(FMessage* message) override;

    // Runs the editor on the event's bytes: the confirmed bytes when they differ (one
    // reference for the caller), else none.
    static PSysexChunk* editEvent(MMidiEvent* event, MEditContext* context);
    // The editor as the controller lane and the list's Comment cell open it.
    static bool installOpeners();

private:
    PSysexEditController* controller_ = nullptr;
    UView* content_ = nullptr; // a child of the dialog
    uint16_t result_ = 0;
};

void registerSysexEditDialogClasses();

} // namespace lumetra
