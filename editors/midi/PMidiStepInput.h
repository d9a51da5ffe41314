#pragma once
// Step input of a MIDI editor and the MIDI input that moves an editor's selection by
// incoming notes. Both keep their state in an on/off value "active" that the editor's skin
// binds; changing that value switches them. What they do with the notes belongs to the
// MIDI editors that are not built yet: for now both only remember what was asked of them
// (their port connections, the notes received), which is what the editor relies on.
//
// Main thread only.

#include <cstdint>

#include "foundation/object/FShared.h"

namespace lumetra {

class FMessage;
class MEditContext;
class PMidiViewer;
class TTime;
class UValue;

// What step input asks of the editor it belongs to.
class PMidiStepInputClient {
public:
    virtual ~PMidiStepInputClient() = default;
    virtual MEditContext* getCurrentContext() = 0;
    // False without a step position.
    virtual bool getStepPosition(TTime& time) = 0;
    virtual void setStepPosition(const TTime& time) = 0;
    virtual void stepInputActivated(bool on) = 0;
};

class PMidiStepInput : public FShared {
    LUMETRA_DECLARE_CLASS(PMidiStepInput, FShared)
public:
    explicit PMidiStepInput(PMidiStepInputClient* client = nullptr);
    PMidiStepInput(const PMidiStepInput&) = delete;
    PMidiStepInput& operator=(const PMidiStepInput&) = delete;
    ~PMidiStepInput() override;

    // "active"; a change through the value switches step input and tells the client.
    UValue* getValue(const char* name) const;
    bool isActive() const { return active_; }
    // Switches it and its port; the value follows silently.
    void setActive(bool on);
    // Registers or removes the input port "MidiStepInputPort".
    void connect(bool on);
    bool isConnected() const { return connected_; }
    int32_t countConnects() const { return connects_; }
    // Navigation while step input runs: what it took is answered (the stand-in takes
    // nothing unless told to).
    int32_t handleNavigation(FMessage* message);
    void setNavigationAnswer(int32_t answer) { navigationAnswer_ = answer; }
    int32_t countNavigation() const { return navigations_; }

    void update(CmObject* sender, int32_t hint) override;

private:
    PMidiStepInputClient* client_;
    UValue* activeValue_;
    bool active_ = false;
    bool connected_ = false;
    int32_t connects_ = 0;
    int32_t navigations_ = 0;
    int32_t navigationAnswer_ = 0;
};

class PMidiSelectionChanger : public FShared {
    LUMETRA_DECLARE_CLASS(PMidiSelectionChanger, FShared)
public:
    static constexpr const char* kActivateMessage = "MidiSelChanger Activate";
    static constexpr const char* kNoteOnMessage = "MidiSelChanger NoteOn";

    // The editor hears "MidiSelChanger Activate" with "Status" when the value "active"
    // is changed; not retained.
    explicit PMidiSelectionChanger(CmObject* editor = nullptr);
    PMidiSelectionChanger(const PMidiSelectionChanger&) = delete;
    PMidiSelectionChanger& operator=(const PMidiSelectionChanger&) = delete;
    ~PMidiSelectionChanger() override;

    UValue* getValue(const char* name) const;
    bool isActive() const { return active_; }
    // Switches it for the context (none when off); the value follows silently.
    void setActive(bool on, MEditContext* context);
    // Registers or removes the input port "MidiSelChangerInputPort" on the context's track.
    void connect(bool on, MEditContext* context);
    bool isConnected() const { return connected_; }
    MEditContext* getContext() const { return context_; }
    void noteReceived(PMidiViewer* display, CmObject* event, MEditContext* context);
    int32_t countNotes() const { return notes_; }
    CmObject* getLastNote() const { return lastNote_; }

    void update(CmObject* sender, int32_t hint) override;

private:
    CmObject* editor_;
    UValue* activeValue_;
    MEditContext* context_ = nullptr; // not retained: the editor's own context
    CmObject* lastNote_ = nullptr;    // not retained: only compared
    bool active_ = false;
    bool connected_ = false;
    int32_t notes_ = 0;
};

} // namespace lumetra
