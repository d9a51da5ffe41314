#pragma once
// PTimeStretchPostCommand: the step of a time-stretch action between the stretch's process
// command and an empty macro. When it runs the clip has been stretched, so it now knows how
// long the event must become: it fills the macro with the clip replacement (for a stretched
// copy) and the resize, which the macro carries for undo. It keeps nothing itself; a
// process that changed nothing marks it failed, so the action rolls back untouched.

#include "model/commands/MCommand.h"

#include <cstdint>

namespace lumetra {

class MAudioEvent;
class PAudioClip;
class PAudioProcessCommand;

class PTimeStretchPostCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(PTimeStretchPostCommand, MCommand)
public:
    PTimeStretchPostCommand() = default;
    // Neither the macro nor the process command is held: both sit in the same action. The
    // new clip (a stretched copy, or none) is taken over with the caller's reference.
    PTimeStretchPostCommand(MMacroCommand* macro, PAudioProcessCommand* process, PAudioClip* newClip,
                            MAudioEvent* event, MDataNode* node, bool setStart, double start, int32_t offset);
    // The copy holds the new clip with a reference of its own.
    PTimeStretchPostCommand(const PTimeStretchPostCommand& other);
    ~PTimeStretchPostCommand() override;
    CmObject* clone() const override { return new PTimeStretchPostCommand(*this); }

    // The macro records what changed.
    void collectObjects(CmLinkedList*, CmLinkedList*) override {}
    void execute() override;
    void undo() override {}

    MMacroCommand* getMacro() const { return macro_; }
    PAudioProcessCommand* getProcessCommand() const { return process_; }
    PAudioClip* getNewClip() const { return newClip_; }
    MAudioEvent* getEvent() const { return event_; }
    MDataNode* getNode() const { return node_; }
    bool getSetStart() const { return setStart_; }
    double getStart() const { return start_; }
    int32_t getOffset() const { return offset_; }

private:
    MMacroCommand* macro_ = nullptr;
    PAudioProcessCommand* process_ = nullptr;
    PAudioClip* newClip_ = nullptr; // counted until handed to the replacement
    MAudioEvent* event_ = nullptr;
    MDataNode* node_ = nullptr;
    bool setStart_ = false;
    double start_ = 0.0;
    int32_t offset_ = 0;
};

void registerTimeStretchPostCommand();

} // namespace lumetra
