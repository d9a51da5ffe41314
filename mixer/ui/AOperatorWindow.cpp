/*
 * Builds a window with the root container's operator graph on the left and a list of native
 * operators on the right. A second window class holds one view, made by a function that must be
 * installed through setControlsMaker beforehand. registerOperatorWindowClass sets up both classes
 * and hooks registerPanel, which gives the studio openPanel as the way to create the first window.
 */
#include "mixer/ui/AOperatorWindow.h"

#include "devices/audio/AOperatorContainer.h"
#include "devices/audio/AOperatorList.h"
#include "devices/core/PStudio.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "mixer/ui/AOperatorViews.h"
#include "ui/windows/UColumnList.h"
#include "ui/controls/UMatrixView.h"

#include <algorithm>

namespace lumetra {

AOperatorWindow::AOperatorWindow(const URect& frame, uint32_t style) : UDocWindow(frame, style, "Operators")
{
    const int32_t w = getWidth(), h = getHeight();
    // A width of 700 puts the split at 560; a window narrower than the list clamps it to 0, so the
    // list keeps the space.
    const int32_t split = std::max(0, w - kListWidth);
    graph_ = new AOperatorContainerView(URect(0, 0, split, h), rootContainer());
    addChild(graph_);
    auto* columns = new UColumnList();
    columns->addColumn(kListWidth - 20, "Operator", 50, 0);
    list_ = new UMatrixView(URect(split, 0, w, h), 0, new AOperatorListView(nativeOperatorList()), columns, 16);
    addChild(list_);
    refreshList();
}

void AOperatorWindow::refreshList()
{
    // A default-constructed window has no list yet.
    if (!list_)
        return;
    AOperatorList* natives = nativeOperatorList();
    list_->setRowCount(natives ? natives->count() : 0);
}

namespace {
AOperatorDisplay::ControlsMaker gControlsMaker = nullptr;
} // namespace

void AOperatorDisplay::setControlsMaker(ControlsMaker maker) { gControlsMaker = maker; }
AOperatorDisplay::ControlsMaker AOperatorDisplay::getControlsMaker() { return gControlsMaker; }

AOperatorDisplay::AOperatorDisplay(const URect& frame, AOperator* op) : UDocWindow(frame, kStyle, nullptr)
{
    // Content needs an operator, its effect and an installed maker; if one is missing, the window
    // keeps the given frame and stays empty.
    ANEffectInterface* effect = op ? op->getEffect() : nullptr;
    content_ = effect && gControlsMaker ? gControlsMaker(effect) : nullptr;
    if (!content_)
        return;
    addChild(content_);
    setSize(UPoint(content_->getWidth(), content_->getHeight()));
}

UView* AOperatorWindow::openPanel(int32_t, PPanelMaker*, bool)
{
    return new AOperatorWindow(URect(60, 60, 760, 480), kPanelStyle);
}

bool AOperatorWindow::registerPanel()
{
    if (PStudio* studio = PStudio::getStudio())
        studio->addPanelMaker(kPanelName, 0, &AOperatorWindow::openPanel);
    return true;
}

void registerOperatorWindowClass()
{
    // Being a local static, the hook is constructed once, at the first call.
    static FInitializer panel(&AOperatorWindow::registerPanel, "AOperatorWindow", nullptr, FHookScope::kProgram);
    registerClass<AOperatorWindow>(UDocWindow::classRecord(), &createDefaultInstance<AOperatorWindow>);
    registerClass<AOperatorDisplay>(UDocWindow::classRecord(), &createDefaultInstance<AOperatorDisplay>);
}

} // namespace lumetra
