#pragma once
// The info line's controller of MIDI notes: a note's start, end, length, pitch, velocity,
// channel and note-off velocity as values and seven fields. An edit is one undoable step:
// on the note, or on every selected note at once, each moved by the difference the edit
// made to the first (with the command key, each set to the typed value). One note that
// would leave its range cancels the whole edit.

#include <cstdint>

#include "editors/eventframework/MEventController.h"

namespace lumetra {

class MCommand;
class MContext;
class MDataNode;
class MEditContext;
class MMidiNote;
class MRelativeTimeValue;
class MRoot;
class TTimeValue;
class UIntValue;

class MMidiNoteController : public MEventController {
    LUMETRA_DECLARE_CLASS(MMidiNoteController, MEventController)
public:
    enum Tag : int32_t {
        kStartTag = 1000,
        kEndTag = 1001,
        kLengthTag = 1002,
        kPitchTag = 1003,
        kVelocityTag = 1004,
        kChannelTag = 1005,
        kOffVelocityTag = 1006,
    };
    static constexpr int32_t kAllTag = 345533;
    static constexpr int32_t kFieldCount = 7;

    // A controller of the selection (the multiple-selection mode).
    MMidiNoteController() = default;
    explicit MMidiNoteController(MMidiNote* note);
    ~MMidiNoteController() override;
    // The components' factories: none unless the object is a note.
    static CmObject* createForNote(CmObject* object);
    static CmObject* createForSelection(CmObject* object);

    // "start", "end", "length", "pitch", "noteOnVelocity", "channel", "noteOffVelocity";
    // none for other names.
    UValue* findValue(const char* name) override;
    int32_t getInfoCount() override { return kFieldCount; }
    const char* getInfoTitle(int32_t index) override;
    UView* createInfoControl(int32_t index) override;

    using MEventController::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    struct Edit;
    // The note shown: the controlled one, or the first selected one, with its context.
    MMidiNote* shownNote(MContext*& context) const;
    void refresh(int32_t tag, MMidiNote* note, MContext* context);
    // The command for one note, or none when nothing changes; `outOfRange` when the note
    // cannot take the edit.
    MCommand* makeCommand(const Edit& edit, MMidiNote* note, MEditContext* context, bool& outOfRange);
    UValue* valueOfTag(int32_t tag) const;
    // Once a value is shown: the shown note's node and root tell the controller of every
    // change (an undo, another editor's edit), and the values follow.
    void observe();

    TTimeValue* start_ = nullptr;
    TTimeValue* end_ = nullptr;
    MRelativeTimeValue* length_ = nullptr;
    UValue* pitch_ = nullptr;
    UIntValue* velocity_ = nullptr;
    UIntValue* channel_ = nullptr;
    UIntValue* offVelocity_ = nullptr;
    MDataNode* observedNode_ = nullptr; // counted
    MRoot* observedRoot_ = nullptr;     // counted
};

void registerMidiNoteControllerClasses();

} // namespace lumetra
