#pragma once
// A command that changes nothing but names a data node: an edit that only lengthens a part
// (step input moving past the part's end) holds it so that the edit names the part's
// events as changed.

#include "model/commands/MCommand.h"

namespace lumetra {

class MDummyCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MDummyCommand, MCommand)
public:
    // The node is not owned.
    explicit MDummyCommand(MDataNode* node = nullptr) : node_(node) {}
    MDummyCommand(const MDummyCommand& other) = default;
    CmObject* clone() const override { return new MDummyCommand(*this); }

    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override {}
    void undo() override {}
    void redo() override {}

    MDataNode* getNode() const { return node_; }

private:
    MDataNode* node_;
};

} // namespace lumetra
