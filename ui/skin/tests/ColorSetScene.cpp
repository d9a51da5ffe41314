/*
 * Builds the colour set views that tests capture: a static arrangement placed in a given window,
 * and a modal editor that is read while it runs. The skin text has to be in the shared wizard
 * before either is built, as their templates are looked up there. Because the modal call blocks,
 * the editor is driven from timer messages that pick a colour, capture the dialog and then cancel
 * it.
 */
#include "ui/skin/tests/ColorSetScene.h"

#include "foundation/messaging/FMessage.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/URoundSelector.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/skin/UColorSetController.h"
#include "ui/skin/UColorSetupController.h"
#include "ui/skin/tests/ColorSetTestSupport.h"
#include "ui/windows/UController.h"
#include "ui/windows/UTimer.h"

namespace lumetra::testing {

void addColorSetSkin()
{
    const std::string text = "<skin><resources/><templates>"
                             "<template name='Custom SetupView' size='0,0,390,250'>"
                             "<view name='ColorSet EditNamesSetupView' size='0,0,390,60'/></template>" +
                             editorTemplate() + "</templates></skin>";
    UIWizard::instance().addDescriptionText(text.c_str());
}

ColorGridScene::ColorGridScene(UView* window)
{
    set = makeSet(30);
    grid = new UColorSetController(set);
    UView* view = grid->buildSetupView(kSceneGridRect);
    view->setFrame(kSceneGridRect, false);
    window->addChild(view);
    grid->selectIndex(4);
    auto* wheel = new URoundSelector(kSceneWheelRect, nullptr);
    wheel->setHueSat(kSceneHue, kSceneSat);
    window->addChild(wheel);
    auto* bar = new ULumSelector(kSceneBarRect);
    bar->setHueSat(kSceneHue, kSceneSat);
    bar->setLum(kSceneLum);
    window->addChild(bar);
}

// The grid's view, the wheel and the bar were handed to the window, so only the set and the
// controller are released.
ColorGridScene::~ColorGridScene()
{
    grid->release();
    set->release();
}

raster::PixelMap showEditor(const std::function<raster::PixelMap(UView* dialog)>& capture)
{
    UColorSet* set = makeSet(30, "Palette");
    auto* editor = new UColorSetupController(nullptr, set, "ColorSetup");
    // This 1 x 1 map is what the caller gets if no capture takes place.
    raster::PixelMap shown(1, 1, 32);
    // Reads the dialog once it is up and drawn, then cancels it.
    class Snapshot : public CmObject {
    public:
        bool handleMessage(FMessage* message) override
        {
            if (!message->isID(UController::kTimerMessage) || taken || !editor->getDialog())
                return true;
            // Ticks count only once the dialog exists. The first changes the colour and the second
            // captures, which leaves time between them for the change to be drawn.
            if (++ticks == 1) {
                // A colour picked: the cell, the numbers, the wheel and the bar show it.
                editor->getCustomGrid()->selectIndex(2);
                editor->showColor(UColor(kEditorSceneColor));
                return true;
            }
            // Set before the capture runs, so a timer message that arrives during it can't start a
            // second one.
            taken = true;
            *shown = (*capture)(editor->getDialog());
            // Cancels as a button would: a temporary value owned by the editor under the cancel
            // tag goes from 0 to 1.
            UIntValue cancel(0, 1);
            cancel.setOwner(editor, UDialogController::kCancelTag);
            cancel.changeValue(1);
            return true;
        }
        UColorSetupController* editor = nullptr;
        const std::function<raster::PixelMap(UView*)>* capture = nullptr;
        raster::PixelMap* shown = nullptr;
        bool taken = false;
        int ticks = 0;
    } snapshot;
    snapshot.editor = editor;
    snapshot.capture = &capture;
    snapshot.shown = &shown;
    UController* controller = UController::getController();
    UTimer* timer = controller->createTimer(&snapshot, 0, 300);
    // Returns only when the dialog closes, so the timer has to be running already. It is released
    // straight afterwards because it refers to the snapshot on this stack.
    editor->createDialog(0, "Palette Setup");
    controller->releaseTimer(timer);
    editor->release();
    set->release();
    return shown;
}

} // namespace lumetra::testing
