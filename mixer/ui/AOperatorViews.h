#pragma once
// The operator graph drawn as boxes and wires: AOperatorContainerView shows the operators of
// a container as AOperatorView boxes at their stored positions, each with ANodeView pins
// for its input and output nodes (inputs on the left, outputs on the right), and a wire for
// every connection. The user moves boxes, connects and disconnects pins and drops operators
// on it. The views never own the operators or nodes they show; the container view rebuilds
// its boxes whenever the root graph reports a change. Main thread.
#include "ui/controls/UMatrixDef.h"
#include "ui/windows/UView.h"

namespace lumetra {

class ANode;
class AOperator;
class AOperatorContainer;
class AOperatorList;

class ANodeView : public UView {
    LUMETRA_DECLARE_CLASS(ANodeView, UView)
public:
    static constexpr int32_t kPinSize = 8;
    static constexpr int32_t kPinTop = 3;
    static constexpr int32_t kPinStep = 11;

    ANodeView() = default;
    ANodeView(const URect& frame, ANode* node);
    void draw(const URect& update) override;
    // Connections are made through the container view: a press on the pin itself is taken.
    bool onMouseDown(const UPoint&) override { return true; }

    ANode* getNode() const { return node_; }
    ANodeView* getNextPin() const { return next_; }
    void setNextPin(ANodeView* next) { next_ = next; }
    // The pin's centre in the coordinates of `view` (an ancestor).
    UPoint centreIn(const UView* view) const;

private:
    ANode* node_ = nullptr;
    ANodeView* next_ = nullptr;
};

class AOperatorView : public UView {
    LUMETRA_DECLARE_CLASS(AOperatorView, UView)
public:
    AOperatorView() = default;
    // One pin per input node, then one per output node.
    AOperatorView(const URect& frame, AOperator* op);

    // max(6 × name length + 17, 32) wide, max(inputs, outputs) × 11 + 8 high.
    static URect boxSize(AOperator* op);
    void draw(const URect& update) override;
    // A double click opens the editor; otherwise the box follows the mouse.
    bool onMouseDown(const UPoint& where) override;

    AOperator* getOperator() const { return op_; }
    ANodeView* getFirstPin() const { return firstPin_; }
    int32_t getPinCount() const { return pinCount_; }
    ANodeView* findPin(const ANode* node) const;
    // The named colour of the body: by the operator's state and selection.
    int32_t bodyColour() const;
    // Moves the frame by the delta, kept at left and top >= 0, and stores it as the
    // operator's position.
    void moveBy(int32_t dx, int32_t dy);

private:
    AOperator* op_ = nullptr;
    ANodeView* firstPin_ = nullptr;
    int32_t pinCount_ = 0;
};

class AOperatorContainerView : public UView {
    LUMETRA_DECLARE_CLASS(AOperatorContainerView, UView)
public:
    AOperatorContainerView() = default;
    AOperatorContainerView(const URect& frame, AOperatorContainer* container);

    // The window that shows the graph gives the view its container.
    void setContainer(AOperatorContainer* container);
    AOperatorContainer* getContainer() const { return container_; }
    // Removes every box and makes one per operator of the container.
    void rebuild();

    void draw(const URect& update) override;
    bool onMouseDown(const UPoint& where) override;
    bool onDragEnter(const UPoint& where, UDragPack* drag) override;
    bool onDragOver(const UPoint& where, UDragPack* drag) override;
    // Adds the dragged operator to the root at the drop point (answered by the drop as 2).
    bool onDrop(const UPoint& where, UDragPack* drag) override;
    // What the last drop answered: 2 added, 0 nothing.
    int32_t getDropResult() const { return dropResult_; }

    AOperatorView* findBox(const AOperator* op) const;
    ANodeView* findPin(const ANode* node) const;
    // Marks the box's operator selected and every other box's not.
    void select(AOperatorView* box);
    // Connected: disconnects the node from all its partners and orders the chain.
    void disconnectPin(ANodeView* pin);
    // Connects the two pins' nodes and orders the chain; false when the graph refused.
    bool connectPins(ANodeView* from, ANodeView* to);
    int32_t getOperatorCount() const { return operatorCount_; }

private:
    AOperatorView* addBox(AOperator* op);
    void addMissingBoxes();
    void dragWire(ANodeView* from, const UPoint& start);

    AOperatorContainer* container_ = nullptr;
    int32_t operatorCount_ = 0;
    int32_t dropResult_ = 0;
};

// The list of operators that may be dropped on a graph: column 0 shows each operator's
// name; a press on a row that leaves the click square drags the operator.
class AOperatorListView : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(AOperatorListView, UMatrixDef)
public:
    AOperatorListView() = default;
    explicit AOperatorListView(AOperatorList* list) : list_(list) {}

    // The window that shows the graph gives the list its operators (not owned).
    void setList(AOperatorList* list) { list_ = list; }
    AOperatorList* getList() const { return list_; }
    AOperator* operatorAt(int32_t row) const;

    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    // A press: drags the row's operator once the mouse leaves the click square.
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    bool canSelectCell(int32_t, int32_t) override { return true; }
    const char* getRowText(int32_t row) override;

private:
    AOperatorList* list_ = nullptr;
};

// Who opens the mixer's effects window (request 1001) for a box of a send or insert slot;
// the plug-in host installs it.
void setOperatorEffectsWindowOpener(void (*opener)(int32_t request));

void registerOperatorViewClasses();

} // namespace lumetra
