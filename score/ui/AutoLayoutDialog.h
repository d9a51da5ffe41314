#pragma once
// The window side of page layout: the "Auto Layout" dialog, which asks for the bars of a
// line and remembers the answer with the program's settings, the progress display an auto
// layout runs under (its Abort stops the run after the page being laid out), and the choice
// list of note values that score editing offers.

#include "foundation/object/CmObject.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UDialogController.h"

#include <cstdint>

namespace lumetra {

class UProgressDialog;

// The remembered number of the "Auto Layout" dialog, saved with the settings.
class AutoLayoutBars : public CmObject {
    LUMETRA_DECLARE_CLASS(AutoLayoutBars, CmObject)
public:
    static constexpr const char* kSaverName = "AutoLayoutBars";
    static constexpr int16_t kDefault = 8;
    static constexpr int16_t kMin = 1;
    static constexpr int16_t kMax = 20;

    static AutoLayoutBars& instance();
    // Adds the program's saver (start-up does; a settings reset drops it).
    static void addSaver();

    AutoLayoutBars() = default;
    AutoLayoutBars(const AutoLayoutBars&) = default;
    CmObject* clone() const override { return new AutoLayoutBars(*this); }
    // One int16. A stored number outside 1..20 is taken to the nearest bound.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    int16_t bars = kDefault;
};

class AutoLayoutDialog : public UDialogController {
    LUMETRA_DECLARE_CLASS(AutoLayoutDialog, UDialogController)
public:
    static constexpr const char* kTemplate = "Auto Layout";
    static constexpr int32_t kValueTag = 20;

    AutoLayoutDialog();
    ~AutoLayoutDialog() override;

    // "OK", "Cancel" and "value"; none for any other name.
    UValue* findValue(const char* name, uint32_t selector) override;
    // The same by tag: 1, -1 and 20.
    UValue* valueForTag(int32_t tag) const;
    // The value's changes are remembered at once; OK or Cancel ends the dialog.
    void update(CmObject* sender, int32_t hint) override;

    // The number chosen when it ended with OK, else 0.
    int32_t result() const { return result_; }
    // Runs the dialog modally from the skin: the number chosen (1..20) with OK, else 0.
    static int32_t run();

private:
    UValue* ok_;
    UValue* cancel_;
    UIntValue* value_;
    int32_t result_ = 0;
};

// The score window's page layout hook (see ScoreEditHelper::autoLayoutHook): the dialog
// (mode -1), and the one progress display of the program (1 opens it, 2 sets it, 4 closes
// it), whose Abort sets the flag (the score's layoutAbort).
int32_t runAutoLayoutHook(uint8_t* abortFlag, int16_t mode, int32_t a, int32_t b);
// The open progress display, none outside a run.
UProgressDialog* autoLayoutProgress();

// The note values of score editing, each entry's number its length in ticks.
class NoteValueList : public UStringListValue {
public:
    static constexpr int32_t kEntries = 10;

    NoteValueList();
    // Selects the first entry of these ticks; nothing when none has them.
    void selectTicks(int32_t ticks);
    int32_t selectedTicks() const;
    static int32_t ticksAt(int32_t index);
};

void registerAutoLayoutDialogClasses();

} // namespace lumetra
