#pragma once
// What the editor benchmarks share: the event framework registered once, a plain event of
// a start and a length that knows the node it lies in, and a project root over one node of
// such events with a context on it.
#include "editors/eventframework/EventFrameworkRegistration.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "model/MListNode.h"
#include "model/MRoot.h"

namespace lumetra::bench {

inline void registerOnce()
{
    static const bool done = (registerEventFramework(), true);
    (void)done;
}

class BenchEvent : public MEvent {
public:
    BenchEvent(double start, double length) : start_(start), length_(length) {}
    CmObject* clone() const override { return new BenchEvent(*this); }
    void setStart(double v) override { start_ = v; }
    double getStart() const override { return start_; }
    void setLength(double v) override { length_ = v; }
    double getLength() const override { return length_; }
    MDataNode* getParentNode() const override { return parent_; }
    void setParentNode(MDataNode* node) override { parent_ = node; }

private:
    double start_, length_;
    MDataNode* parent_ = nullptr;
};

// Events `spacing` seconds apart, each 0.8 of that long; `make` gives the event at an index.
struct BenchProject {
    using MakeEvent = MEvent* (*)(int32_t index, double start, double length);
    static MEvent* plainEvent(int32_t, double start, double length) { return new BenchEvent(start, length); }

    BenchProject(int32_t events, double spacing, MakeEvent make = &plainEvent)
    {
        node = new MListNode("root");
        root = new MRoot(nullptr, "root");
        root->setNode(node);
        node->release();
        node->setRoot(root);
        root->setLength(events * spacing + 10.0);
        for (int32_t i = 0; i < events; ++i)
            node->addEvent(make(i, i * spacing, spacing * 0.8));
        context = new MEditContext(root, node);
    }
    ~BenchProject()
    {
        context->release();
        node->setRoot(nullptr);
        root->release();
    }
    BenchProject(const BenchProject&) = delete;
    BenchProject& operator=(const BenchProject&) = delete;
    MListNode* node;
    MRoot* root;
    MEditContext* context;
};

} // namespace lumetra::bench
