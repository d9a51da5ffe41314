#pragma once
// The Audio menu's "Detect Silence": the level gate of "Detect Silence" over each selected
// audio event's stretch of its clip, its result cutting the event into events at the
// detected regions ("Strip Silence") and/or adding the regions to the clip, all events of
// one command as one undoable action. MDetectSilenceReceiver takes each event's result (the
// action of message 2000) and adds its commands to the command's transaction.

#include "foundation/object/CmObject.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lumetra {

class CmLinkedList;
class GAction;
class MAudioEvent;
class MContext;
class MEvent;
class MEditContextHolder;
class MEditTransaction;
class MRegionMarker;

class MDetectSilenceReceiver : public CmObject {
public:
    // The events whose results it takes, with their contexts (neither retained: the
    // caller's target list holds them while the receiver lives).
    explicit MDetectSilenceReceiver(MEditTransaction& transaction) : transaction_(transaction) {}
    CmObject* clone() const override { return nullptr; }
    void addTarget(MAudioEvent* event, MContext* context) { targets_.push_back({event, context}); }

    // Message 2000 with the action under "Action": its "ListRegions" (region markers in
    // frames of the clip) cut "AudioEvent" when "AddAsEvents" is set and become regions of
    // the clip when "AddAsRegions" is; false for any other message or an unknown event.
    bool handleMessage(FMessage* message) override;

    // The name of the first result taken (the undo step's), empty before one.
    const std::string& getDescription() const { return description_; }

private:
    struct Target {
        MAudioEvent* event;
        MContext* context;
    };
    void addRegions(MAudioEvent* event, const CmLinkedList& regions);
    void stripSilence(const Target& target, const CmLinkedList& regions);
    // A cut event leaves its virtual group; a group left with one member goes.
    void leaveGroup(MEvent* event);

    MEditTransaction& transaction_;
    std::vector<Target> targets_;
    // Regions already added in this command, so that events sharing a clip add them once.
    struct Added {
        const void* clip;
        double start, length;
    };
    std::vector<Added> added_;
    // Members each virtual group met keeps.
    std::map<const void*, int32_t> groupsLeft_;
    std::string description_;
};

// The handler of the Audio menu's "Detect Silence": enabled while an audio event whose clip
// can be read is selected. The dialog is shown for the first event; the others are detected
// with the same settings. False when refused, cancelled or nothing was found.
bool detectSilence(MEditContextHolder& editor, GAction& action, bool checkOnly);

} // namespace lumetra
