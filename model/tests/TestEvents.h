/*
 * Provides two event classes that tests can build directly, clone, store and create by class name.
 * The node is owned and passes through setNode() when it is set, copied or destroyed, while the
 * parent is a plain pointer that whoever links the event sets. Call registerTestEvents() before an
 * archive has to create either class.
 */
#pragma once
// A concrete event kind for the tree core's tests and fuzz target: it stores its times,
// priority, node and parent node as the kinds with content do.

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"

namespace lumetra::test {

class TestEvent : public MEvent {
    LUMETRA_DECLARE_CLASS(TestEvent, MEvent)
public:
    explicit TestEvent(double start = 0.0, double length = 0.0, double offset = 0.0)
        : start_(start), length_(length), offset_(offset)
    {
    }
    // The parent is left out, so a copy starts outside the tree even when its source is linked
    // into one.
    TestEvent(const TestEvent& other)
        : MEvent(other), start_(other.start_), length_(other.length_), offset_(other.offset_),
          priority_(other.priority_)
    {
        // An independent copy owns a copy of the content.
        if (other.node_) {
            // clone() hands back a reference of its own and setNode() takes another, so the
            // release leaves this event as the node's one holder.
            auto* node = static_cast<MDataNode*>(other.node_->clone());
            setNode(node);
            node->release();
        }
    }
    // Setting null goes through exchangeNode() and gives up the node. In a destructor the call
    // resolves to this class's setNode().
    ~TestEvent() override { setNode(nullptr); }

    CmObject* clone() const override { return new TestEvent(*this); }

    void setStart(double v) override { start_ = v; }
    double getStart() const override { return start_; }
    void setLength(double v) override { length_ = v; }
    double getLength() const override { return length_; }
    void setOffset(double v) override { offset_ = v; }
    double getOffset() const override { return offset_; }
    int32_t getPriority() const override { return priority_; }
    void setPriority(int32_t v) override { priority_ = v; }
    MDataNode* getParentNode() const override { return parent_; }
    void setParentNode(MDataNode* node) override { parent_ = node; }
    MDataNode* getNode() const override { return node_; }
    bool setNode(MDataNode* node) override { return exchangeNode(node_, node); }
    bool read(FArchive& archive) override
    {
        // The value is read into a local first, so a stream that ends early leaves priority_ as it
        // was.
        int32_t priority = 0;
        if (!MEvent::read(archive) || !archive.getStream()->readInt32(priority))
            return false;
        priority_ = priority;
        return true;
    }
    bool write(FArchive& archive) override
    {
        return MEvent::write(archive) && archive.getStream()->writeInt32(priority_);
    }

    static void registerClass()
    {
        // The record is filled by the first registration, so fixtures may call this repeatedly.
        if (!typeNames.record)
            lumetra::registerClass<TestEvent>(MEvent::classRecord(), &createDefaultInstance<TestEvent>);
    }

private:
    double start_;
    double length_;
    double offset_;
    int32_t priority_ = 0;
    MDataNode* node_ = nullptr;
    MDataNode* parent_ = nullptr;
};

// A track-like kind whose selected bit is stored.
class TestTrackEvent : public TestEvent {
    LUMETRA_DECLARE_CLASS(TestTrackEvent, TestEvent)
public:
    using TestEvent::TestEvent;
    CmObject* clone() const override { return new TestTrackEvent(*this); }
    bool isTrackEvent() const override { return true; }
    uint16_t storableFlagsMask() const override { return kTrackStorableFlags; }

    static void registerClass()
    {
        if (!typeNames.record)
            lumetra::registerClass<TestTrackEvent>(TestEvent::classRecord(), &createDefaultInstance<TestTrackEvent>);
    }
};

inline void registerTestEvents()
{
    // The base goes first, because the second registration passes TestEvent's class record as its
    // parent.
    TestEvent::registerClass();
    TestTrackEvent::registerClass();
}

} // namespace lumetra::test
