#pragma once
// Step input of a MIDI editor: notes played on a MIDI keyboard are entered into the edited
// part at the editor's step position, with a length from the editor's length snap, and the
// position then moves on by one grid step. A chord (keys held together) is one step. The
// editor's navigation commands move the step position and insert or delete a step's worth
// of time. The input port's handler runs on the input thread and only posts "Receive
// Midi"; the editing happens on the main thread when it is delivered.
//
// Its on/off value "active" is what the editor's skin binds; changing it switches step
// input and tells the editor.

#include <cstdint>
#include <vector>

#include "devices/core/PMidiPort.h"
#include "editors/midi/PMidiEditInput.h"
#include "foundation/object/FShared.h"

namespace lumetra {

class FMessage;
class MEditContext;
class MEditTransaction;
class MMidiNote;
class PMidiEditSettings;
class TTime;
class UValue;

// What step input asks of the editor it belongs to.
class PMidiStepInputClient {
public:
    virtual ~PMidiStepInputClient() = default;
    // The edited part's context (root, part event and node, the track, the part's end).
    virtual MEditContext* getCurrentContext() = 0;
    // False without a step position.
    virtual bool getStepPosition(TTime& time) = 0;
    virtual void setStepPosition(const TTime& time) = 0;
    virtual void stepInputActivated(bool on) = 0;
    // A step of the editor's own for the pitch (-1 none) from the start (ticks): true when
    // it filled the length and the next step position (ticks). None by default.
    virtual bool getPitchStep(int32_t pitch, double startTicks, double& length, double& next);
};

class PMidiStepInput : public FShared, public PMidiInputHandler {
    LUMETRA_DECLARE_CLASS(PMidiStepInput, FShared)
public:
    static constexpr const char* kPortName = "MidiStepInputPort";
    static constexpr const char* kReceiveMessage = "Receive Midi";
    static constexpr int32_t kMaxHeld = 100;

    explicit PMidiStepInput(PMidiStepInputClient* client = nullptr);
    PMidiStepInput(const PMidiStepInput&) = delete;
    PMidiStepInput& operator=(const PMidiStepInput&) = delete;
    // Switches off, closes the port and drops what is still posted to it.
    ~PMidiStepInput() override;

    // "active"; none for any other name.
    UValue* getValue(const char* name) const;
    bool isActive() const { return active_; }
    // True when the state changed (on needs an editor and a port); the value follows.
    bool setActive(bool on);
    // Opens or closes the input port; true when it did.
    bool connect(bool on);
    bool isConnected() const { return input_.isOpen(); }
    PMidiInput* getInputPort() const { return input_.getPort(); }
    // The editor goes before its step input: nothing is asked of it afterwards.
    void clearClient() { client_ = nullptr; }

    // 1 handled, 0 not handled, -1 refused: navigation actions while active ("Left",
    // "Right", "Add Left", "Add Right") and "Receive Midi".
    int32_t answer(FMessage* message);
    bool handleMessage(FMessage* message) override;
    // The input port's handler (any thread): note-ons and note-offs are posted.
    void handleMidiEvent(int32_t inputIndex, PMidiEvent* event) override;
    void update(CmObject* sender, int32_t hint) override;

    // The last computed step, global seconds.
    double getStepStart() const { return stepStart_; }
    double getStepNext() const { return stepNext_; }
    double getNoteLength() const { return noteLength_; }
    int32_t getHeldCount() const { return int32_t(held_.size()); }

private:
    bool computeStep(int32_t pitch);
    void processNote(const PMidiEvent& event, bool noteOn);
    void insertReleased(int32_t pitch);
    bool stepForward(bool insert, bool moveInsert);
    bool stepBackward(bool remove, bool moveInsert);
    bool shiftEventsAfter(MEditTransaction& transaction, const MEditContext& context, double position,
                          double distance, bool testOnly);
    bool extendPart(MEditTransaction& transaction, const MEditContext& context, double position, double distance,
                    bool onlyPastEnd);
    PMidiEditSettings* getEditorSettings() const;
    bool isSwitchOn(UValue* value) const;
    void releaseNotes(std::vector<MMidiNote*>& notes);

    PMidiStepInputClient* client_;
    UValue* activeValue_ = nullptr; // owned, made on first request
    bool active_ = false;
    PMidiEditInput input_{kPortName};
    // Owned: notes whose keys are down, and notes of a chord waiting to be entered.
    std::vector<MMidiNote*> held_;
    std::vector<MMidiNote*> released_;
    double stepStart_ = 0.0;
    double noteLength_ = 0.0;
    double stepNext_ = 0.0;
    double cursor_ = 0.0;
};

void registerMidiStepInputClasses();
// The settings section "StepInput" with its two switches.
void registerMidiStepInputHook();

} // namespace lumetra
