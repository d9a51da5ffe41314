#pragma once
// What the editor benchmarks share: the event framework registered once, and a plain event
// of a start and a length that knows the node it lies in.
#include "editors/eventframework/EventFrameworkRegistration.h"
#include "model/MEvent.h"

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

} // namespace lumetra::bench
