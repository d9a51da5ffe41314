#pragma once
// The scene of the operator graph's window tests: a graph of its own with three panners, A's
// output 0 wired to B's input 0 and B's output 3 to C's input 1, shown by a container view.
#include "ui/draw/UGeometry.h"

#include <vector>

namespace lumetra {
class AOperator;
class AOperatorContainer;
class UView;
} // namespace lumetra

namespace lumetra::testing {

inline const URect kOperatorGraphWindowFrame(40, 60, 40 + 420, 60 + 220);

class OperatorGraphScene {
public:
    OperatorGraphScene();
    ~OperatorGraphScene();
    OperatorGraphScene(const OperatorGraphScene&) = delete;
    OperatorGraphScene& operator=(const OperatorGraphScene&) = delete;

    // Adds the graph's view, covering the window's content.
    void show(UView* window);

    AOperatorContainer* container = nullptr;
    AOperator* ops[3] = {};
    UPoint places[3] = {UPoint(10, 20), UPoint(160, 40), UPoint(300, 110)};

private:
    std::vector<AOperator*> templates_;
};

} // namespace lumetra::testing
