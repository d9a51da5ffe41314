#pragma once
// The two filters the marker lists walk with: the events that are points in time (the
// position and locator markers), and the events of one class or a class derived from it
// (the cycle markers). Unlike MEventClassFilter, which takes exactly one class, a kind
// filter also passes the classes derived from the one it names.

#include <string>

#include "model/MEvent.h"

namespace lumetra {

class MPointEventFilter final : public MEventFilter {
public:
    bool accept(MEvent* event) override { return event && event->isPointEvent(); }
};

class MClassEventFilter final : public MEventFilter {
public:
    // No name (or an empty one) passes nothing.
    explicit MClassEventFilter(const char* className) : className_(className ? className : "") {}
    bool accept(MEvent* event) override;
    const std::string& getClassName() const { return className_; }

private:
    std::string className_;
};

} // namespace lumetra
