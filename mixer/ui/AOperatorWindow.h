#pragma once
// The document window that shows the operator graph: the root graph's boxes and wires, and
// beside them the list of the native operators, whose rows drag onto the graph. The root
// finds it by its class name.
#include "ui/windows/UDocWindow.h"

namespace lumetra {

class ANEffectInterface;
class PPanelMaker;
class AOperator;
class AOperatorContainerView;
class UMatrixView;

class AOperatorWindow : public UDocWindow {
    LUMETRA_DECLARE_CLASS(AOperatorWindow, UDocWindow)
public:
    static constexpr int32_t kListWidth = 140;

    AOperatorWindow() = default;
    // Over the root graph and the native operator list of the moment (empty views without).
    AOperatorWindow(const URect& frame, uint32_t style);

    // The studio's panel "Audio Operators" (the Devices menu) opens the window.
    static constexpr const char* kPanelName = "Audio Operators";
    static constexpr uint32_t kPanelStyle = UWindow::kStyleCloseBox;
    static UView* openPanel(int32_t cookie, PPanelMaker* maker, bool show);
    // The start-up hook "AOperatorWindow": adds the panel to the studio.
    static bool registerPanel();

    AOperatorContainerView* getGraphView() const { return graph_; }
    UMatrixView* getListView() const { return list_; }
    // The list follows the native operators again (after a plug-in scan).
    void refreshList();

private:
    AOperatorContainerView* graph_ = nullptr; // children of the window
    UMatrixView* list_ = nullptr;
};

// A small window with a plug-in operator's effect controls; it closes like any document
// window and is not the operator's editor. Its content comes from the maker the effect
// controls' library installs; without one there is nothing to show.
class AOperatorDisplay : public UDocWindow {
    LUMETRA_DECLARE_CLASS(AOperatorDisplay, UDocWindow)
public:
    static constexpr uint32_t kStyle = 466;
    using ControlsMaker = UView* (*)(ANEffectInterface* effect);

    AOperatorDisplay() = default;
    // Untitled; the window takes the content's width and height.
    AOperatorDisplay(const URect& frame, AOperator* op);

    static void setControlsMaker(ControlsMaker maker);
    static ControlsMaker getControlsMaker();
    UView* getContent() const { return content_; }

private:
    UView* content_ = nullptr; // a child
};

void registerOperatorWindowClass();

} // namespace lumetra
