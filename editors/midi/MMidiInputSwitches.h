#pragma once
// The step input and the MIDI selection changer of one MIDI editor (the key, drum and list
// editors): made when the skin first asks for "stepInput" or "selChanger", switched by the
// editor's key actions and by "MidiSelChanger Activate", their states kept in the settings
// section "StepInput" and restored at the editor's next activation. Only the active editor
// holds their MIDI input ports.

#include <cstdint>

namespace lumetra {

class CmObject;
class FMessage;
class MEventViewer;
class MRoot;
class PMidiSelectionChanger;
class PMidiStepInput;
class PMidiStepInputClient;
class TTime;
class TTimeControl;
class UValue;

class MMidiInputSwitches {
public:
    static constexpr const char* kSection = "StepInput";
    static constexpr const char* kStepInputStatusKey = "StepInputStatus";
    static constexpr const char* kSelChangerStatusKey = "SelChangerStatus";

    // The client is the editor the step input asks; the editor hears the selection
    // changer's messages. Neither is retained.
    MMidiInputSwitches(PMidiStepInputClient* client, CmObject* editor) : client_(client), editor_(editor) {}
    MMidiInputSwitches(const MMidiInputSwitches&) = delete;
    MMidiInputSwitches& operator=(const MMidiInputSwitches&) = delete;
    ~MMidiInputSwitches() { release(); }

    // "stepInput" and "selChanger": the switch's "active" value, the object made on first
    // request (a new step input disables the project's MIDI input values); none for other
    // names.
    UValue* getValue(const char* name);
    PMidiStepInput* getStepInput() const { return stepInput_; }
    PMidiSelectionChanger* getSelectionChanger() const { return selectionChanger_; }
    // Something was made whose stored state the next activation restores.
    bool isRestorePending() const { return pending_; }
    bool isStepInputRunning() const;
    bool isSelectionChangerRunning() const;

    // The editor becomes active or not: restores the stored states once, lets the running
    // one take or give up its input port and sets the project's MIDI input values.
    void activate(bool on);
    // Whether each runs, into "StepInput".
    void storeStates() const;
    // A performed action: 1 handled, -1 "Toggle ..." without its object, 0 not handled.
    int32_t answerAction(FMessage* message);
    // "MidiSelChanger Activate" for the active editor: 1, 0 without a selection changer.
    // A running step input is stopped first (the client hears it).
    int32_t answerActivate(FMessage* message, bool activeUnit);
    // "MidiSelChanger NoteOn" for the active editor, applied to the viewer's selection: 1;
    // 0 when the editor is not the active one.
    int32_t answerNoteOn(FMessage* message, bool activeUnit, MEventViewer* viewer);
    // What the client does when step input goes on or off: the selection changer stops
    // when it goes on, and the project's input values follow (with "moveInsert").
    void stepInputSwitched(bool on);
    void stopSelectionChanger();
    // Stops both, lets their editor go and releases them.
    void release();

    // The window's step input mode follows the switch, and the position display shows the
    // insert position (editable) while step input is on, else the mouse position (read only).
    static void showStepInputMode(CmObject* window, CmObject* viewer, TTimeControl* display, bool stepInput);
    // The step position is the window's insert position: false without one; a new one is
    // kept in the ruler's range.
    static bool getStepPosition(CmObject* window, TTime& time);
    static void setStepPosition(CmObject* window, const TTime& time);
    // The project's MIDI input values of the MIDI editors enabled or not.
    static void applyInputState(MRoot* root, bool enabled, bool includeMoveInsert);

private:
    MRoot* editedRoot() const;

    PMidiStepInputClient* client_;
    CmObject* editor_;
    PMidiStepInput* stepInput_ = nullptr;
    PMidiSelectionChanger* selectionChanger_ = nullptr;
    bool pending_ = false;
};

} // namespace lumetra
