/*
 * Fills a window with two multi-panes and three expansion boxes at fixed frames.
 * buildLayoutViewScene makes the boxes itself and leaves each multi-pane to placePanes, which gets
 * its labelled panes from pane(). The window must exist already and receives the finished views as
 * children.
 */
#include "ui/controls/tests/LayoutViewScene.h"

#include "ui/controls/UDecor.h"
#include "ui/controls/UExpandableView.h"
#include "ui/controls/UMultiPane.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"

namespace lumetra::testing {

namespace {

UView* pane(const char* name)
{
    // Sized to fill the client area when placed.
    auto* view = new UView(URect(0, 0, 100, 60), name);
    view->addChild(new ULabel(kPaneLabel, name, 1, 0));
    return view;
}

void placePanes(UView* window, const URect& frame, int32_t bottom, const char* const* names, int count, int shown)
{
    auto* panes = new UMultiPane(frame, bottom);
    for (int i = 0; i < count; ++i) {
        UView* view = pane(names[i]);
        // The size comes from the multi-pane's bounds, so the multi-pane has to be built first; a
        // 200 by 140 frame leaves 178 by 99.
        view->setFrame(URect(0, 0, panes->getBounds().getWidth(), panes->getBounds().getHeight()), false);
        panes->addChild(view);
    }
    window->addChild(panes);
    panes->setActivePane(shown);
}

} // namespace

void buildLayoutViewScene(UView* window)
{
    placePanes(window, kTopPanesFrame, 0, kTopPaneNames, 3, kTopShownPane);
    placePanes(window, kBottomPanesFrame, 1, kBottomPaneNames, 2, 0);

    const int32_t styles[3] = {UExpansionBox::kOpaque, UExpansionBox::kOpaque, UExpansionBox::kTransparent};
    for (int i = 0; i < 3; ++i) {
        auto* value = new UIntValue(0, 1);
        // The range starts at 0, so the first box sits at its minimum and shows a plus; 1 gives a
        // minus.
        value->setValue(i == 0 ? 0 : 1);
        auto* box = new UExpansionBox(kBoxFrames[i], value, styles[i]);
        value->release();
        box->setBackgroundColor(UColor(kBoxBack));
        box->setPenColor(UColor(kBoxPen));
        window->addChild(box);
    }
}

} // namespace lumetra::testing
