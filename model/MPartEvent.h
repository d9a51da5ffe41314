#pragma once
// Parts: events that place a piece of content on a track. A part keeps its own start and
// length and shows a data node that several parts may share; the part node is the list
// node of that content, which warns recording tracks before it hands out write access.

#include "model/MEvent.h"
#include "model/MListNode.h"

namespace lumetra {

class MPartEvent : public MEvent {
    LUMETRA_DECLARE_CLASS(MPartEvent, MEvent)
public:
    // Two events this close to a part's end count as starting at it when parts are glued;
    // the second part's events are taken over from this far before its start.
    static constexpr double kGlueEndTolerance = 1e-6;
    static constexpr double kGlueStartTolerance = 1e-5;

    MPartEvent() = default;
    // Shares the source's node (registered as one more user of it); no parent node.
    MPartEvent(const MPartEvent& other);
    ~MPartEvent() override;

    CmObject* clone() const override { return new MPartEvent(*this); }

    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    void setLength(double length) override { length_ = length; }
    double getLength() const override { return length_; }
    bool setNode(MDataNode* node) override { return exchangeNode(node_, node); }
    MDataNode* getNode() const override { return node_; }
    MDataNode* getParentNode() const override { return parentNode_; }
    void setParentNode(MDataNode* node) override { parentNode_ = node; }
    // Divides the content between the halves, splitting children across the position.
    bool split(const MContext& context, double position, MEvent*& left, MEvent*& right) override;
    // One new part (the caller owns it) from the earlier part's start to the later end,
    // with the earlier part's content up to its end and the later part's from its start;
    // none for parts of different classes or without content. Neither part changes.
    MEvent* glue(const MContext& context, MEvent* other) override;
    bool isPartEvent() const override { return true; }

    // Whether events that still sound at the left locator are played again when playback
    // wraps round the cycle.
    virtual bool chasesAtCycleWrap() const { return false; }

private:
    MDataNode* parentNode_ = nullptr; // not counted
    double start_ = 0.0;
    double length_ = 0.0;
    MDataNode* node_ = nullptr; // counted
};

class MPartNode : public MListNode {
    LUMETRA_DECLARE_CLASS(MPartNode, MListNode)
public:
    explicit MPartNode(const char* name = nullptr) : MListNode(name, true) {}
    MPartNode(const MPartNode& source, MEventOperations* copier) : MListNode(source, copier) {}
    MPartNode(const MPartNode& source) : MListNode(source) {}

    CmObject* clone() const override { return new MPartNode(*this); }
    // A write accessor first sends "WriteAccessInRecord" to the track of every part of
    // this node that is being recorded.
    MAccessor* createAccessor(int32_t mode) override;
};

class MPartAccessor : public MListAccessor {
    LUMETRA_DECLARE_CLASS(MPartAccessor, MListAccessor)
public:
    explicit MPartAccessor(MListNode* node = nullptr, int32_t mode = kRead) : MListAccessor(node, mode) {}
    MPartAccessor(const MPartAccessor& other) : MListAccessor(other) {}

    CmObject* clone() const override { return new MPartAccessor(*this); }
};

void registerPartClasses();

} // namespace lumetra
