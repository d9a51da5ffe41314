#pragma once
// MOriginTimeCommand: the undoable change of a media item's origin time. Execute and undo
// are the same exchange: the item takes the stored time and the command keeps the one it
// replaced, so each run returns the other value.

#include "model/commands/MCommand.h"

namespace lumetra {

class PMediaDescriptor;

class MOriginTimeCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MOriginTimeCommand, MCommand)
public:
    MOriginTimeCommand() = default;
    // Not retained: the action that performs the command lives no longer than the item.
    MOriginTimeCommand(PMediaDescriptor* item, double seconds) : item_(item), time_(seconds) {}
    MOriginTimeCommand(const MOriginTimeCommand& other) = default;
    CmObject* clone() const override { return new MOriginTimeCommand(*this); }

    // The item goes into the first list, so that the action's description names it.
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override { execute(); }

    PMediaDescriptor* getItem() const { return item_; }
    // The new time before an execution, the previous one after it.
    double getTime() const { return time_; }

private:
    PMediaDescriptor* item_ = nullptr;
    double time_ = 0.0;
};

void registerOriginTimeCommandClasses();

} // namespace lumetra
