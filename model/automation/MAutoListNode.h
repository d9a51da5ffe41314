#pragma once
// The point list of one automated parameter: automation points in start order, the data
// node of the parameter's automation track event. It keeps no time index of its own.

#include "model/MListNode.h"

namespace lumetra {

class MAutoListNode : public MListNode {
    LUMETRA_DECLARE_CLASS(MAutoListNode, MListNode)
public:
    MAutoListNode() : MListNode(nullptr, false) {}
    MAutoListNode(const MAutoListNode& other) : MListNode(other) {}

    CmObject* clone() const override { return new MAutoListNode(*this); }
    // With a changed range pending, the owning automation track event's initial value
    // becomes the first point's (kept when there is none); then the list's own handling.
    void didChange() override;

protected:
    // Automation points only: the curve takes every neighbour of a point for a point.
    bool admits(const MEvent* event) const override;
};

void registerAutoListNodeClasses();

} // namespace lumetra
