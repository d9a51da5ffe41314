#include "mixer/ui/tests/PanelStripScene.h"

#include "devices/core/PStudio.h"
#include "foundation/settings/FDefaultPool.h"
#include "ui/windows/UView.h"

namespace lumetra::testing {

namespace {
UView* openNothing(int32_t, PPanelMaker*, bool) { return nullptr; }
} // namespace

PanelStripScene::PanelStripScene() : studio(new PStudio())
{
    // No strip was left anywhere before: this one opens at its own place.
    FDefaultPool::resetForTesting();
    studio->addPanelMaker("ZOV Inputs", 3, &openNothing);
    studio->addPanelMaker("Mixer", 1, &openNothing);
    studio->addPanelMaker("Plug-in Information", 2, &openNothing);
    studio->showPanelStrip();
}

PanelStripScene::~PanelStripScene()
{
    studio->release();
    PStudio::resetGlobal();
}

UWindow* PanelStripScene::window() const { return studio->getPanelStrip(); }

} // namespace lumetra::testing
