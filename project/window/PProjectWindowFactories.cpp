#include "project/window/PProjectWindowFactories.h"

#include "editors/eventframework/MTimeEditController.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GEditUnitController.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTempoTrackEvent.h"
#include "model/PMarkerDevice.h"
#include "model/PPool.h"
#include "project/document/PArrangement.h"
#include "project/pool/PPoolController.h"
#include "project/window/PArrangeController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"

#include <cstring>

namespace lumetra {

namespace {

bool isExactly(const CmObject* object, const char* className)
{
    return object && std::strcmp(object->getClassName(), className) == 0;
}

GEditController* editControllerOf(UWindow* window)
{
    UWindowOwner* owner = window ? window->getOwner() : nullptr;
    return owner ? dynamic_cast<GEditController*>(owner->getOwnerObject()) : nullptr;
}

PArrangeController* arrangeUnitOf(GEditController* controller)
{
    if (!controller)
        return nullptr;
    for (int32_t i = 0; GEditUnitController* unit = controller->getUnit(i); ++i)
        if (unit->isA("PArrangeController"))
            return static_cast<PArrangeController*>(unit);
    return nullptr;
}

UWindow* asWindow(CmObject* object) { return dynamic_cast<UWindow*>(object); }

} // namespace

// --- What the factories share ------------------------------------------------------------

MRoot* PProjectWindowFactory::rootOf(CmObject* context)
{
    if (!context)
        return MProject::instance().getActiveRoot();
    return context->isA("MRoot") ? static_cast<MRoot*>(context) : nullptr;
}

UWindow* PProjectWindowFactory::projectWindowOf(MRoot* root)
{
    auto* document = root ? dynamic_cast<PArrangement*>(root->getOwner()) : nullptr;
    UDesktop* desktop = UDesktop::getDesktop();
    return document && desktop ? desktop->findWindowForModel("UWindow", document) : nullptr;
}

PArrangeController* PProjectWindowFactory::projectControllerOf(MRoot* root)
{
    return arrangeUnitOf(editControllerOf(projectWindowOf(root)));
}

PArrangeController* PProjectWindowFactory::arrangeControllerOf(UWindow* window)
{
    return arrangeUnitOf(editControllerOf(window));
}

bool PProjectWindowFactory::shows(UWindow* window, CmObject* model)
{
    if (!window || !model)
        return false;
    FMessage message("ModelCompare");
    message.setObject("Model", model, 0);
    return offerMessage(window, &message) == 1;
}

bool PProjectWindowFactory::saveWindowAttributes(UWindow* window, FAttributes& attributes, CmObject* context)
{
    if (!acceptsWindow(window, context))
        return false;
    return UWindowFactory::saveWindowAttributes(window, attributes, context);
}

UWindow* PProjectWindowFactory::findOrOpen(const char* kind, CmObject* model, MRoot* root, int32_t toolWindow)
{
    if (!root)
        return nullptr;
    if (model) {
        UDesktop* desktop = UDesktop::getDesktop();
        if (UWindow* open = desktop ? desktop->findWindowForModel(kind, model) : nullptr)
            return open;
    }
    PArrangeController* controller = projectControllerOf(root);
    return controller ? asWindow(controller->openToolWindow(toolWindow, false)) : nullptr;
}

// --- The project window ------------------------------------------------------------------

bool MArrangeWindowFactory::isFactoryOf(UWindow* window) const
{
    return arrangeUnitOf(editControllerOf(window)) != nullptr;
}

UWindow* MArrangeWindowFactory::createWindow(CmObject* context)
{
    return PProjectWindowFactory::projectWindowOf(PProjectWindowFactory::rootOf(context));
}

bool MArrangeWindowFactory::saveWindowAttributes(UWindow* window, FAttributes& attributes, CmObject* context)
{
    if (!window || window != PProjectWindowFactory::projectWindowOf(PProjectWindowFactory::rootOf(context)))
        return false;
    return UWindowFactory::saveWindowAttributes(window, attributes, context);
}

// --- The media pool ----------------------------------------------------------------------

bool PPoolWindowFactory::isFactoryOf(UWindow* window) const { return isExactly(window, "PPoolWindow"); }

bool PPoolWindowFactory::acceptsWindow(UWindow* window, CmObject* context) const
{
    MRoot* root = rootOf(context);
    if (!root || !window || !window->isA("PPoolWindow"))
        return false;
    GEditController* controller = editControllerOf(window);
    GEditUnitController* unit = controller ? controller->getActiveUnit() : nullptr;
    if (!unit || !unit->isA("PPoolController"))
        return false;
    PPool* pool = static_cast<PPoolController*>(unit)->getPool();
    return pool && pool->getRoot() == root;
}

UWindow* PPoolWindowFactory::createWindow(CmObject* context)
{
    MRoot* root = rootOf(context);
    return findOrOpen("PPoolWindow", root ? root->getPool() : nullptr, root, PArrangeController::kPoolWindow);
}

// --- The markers -------------------------------------------------------------------------

bool PMarkerWindowFactory::isFactoryOf(UWindow* window) const
{
    if (!window)
        return false;
    return isExactly(window, getFactoryId()) || isExactly(window->getFirstChild(), getFactoryId());
}

bool PMarkerWindowFactory::acceptsWindow(UWindow* window, CmObject* context) const
{
    MRoot* root = rootOf(context);
    return root && shows(window, root->getMarkerDevice());
}

UWindow* PMarkerWindowFactory::createWindow(CmObject* context)
{
    MRoot* root = rootOf(context);
    return findOrOpen("UWindow", root ? static_cast<CmObject*>(root->getMarkerDevice()) : nullptr, root,
                      PArrangeController::kMarkerWindow);
}

// --- The master track --------------------------------------------------------------------

bool PMasterTrackEditorFactory::isFactoryOf(UWindow* window) const
{
    auto* editor = dynamic_cast<MTimeEditController*>(editControllerOf(window));
    return editor && isExactly(editor->getUnit(0), "PMasterTrackEditController");
}

bool PMasterTrackEditorFactory::acceptsWindow(UWindow* window, CmObject* context) const
{
    MRoot* root = rootOf(context);
    return root && shows(window, root->getTempoTrack());
}

UWindow* PMasterTrackEditorFactory::createWindow(CmObject* context)
{
    MRoot* root = rootOf(context);
    return findOrOpen("UWindow", root ? static_cast<CmObject*>(root->getTempoTrack()) : nullptr, root,
                      PArrangeController::kMasterTrackWindow);
}

// --- The notepad -------------------------------------------------------------------------

CmObject* PNotepadWindowFactory::notepadOf(MRoot* root)
{
    return root ? root->getAttributes().getObject(PArrangement::kNotepadKey) : nullptr;
}

bool PNotepadWindowFactory::isFactoryOf(UWindow* window) const { return window && window->isA("UTextEditorWindow"); }

bool PNotepadWindowFactory::acceptsWindow(UWindow* window, CmObject* context) const
{
    CmObject* text = notepadOf(rootOf(context));
    return text && window && window->isA("UTextEditorWindow") && shows(window, text);
}

UWindow* PNotepadWindowFactory::createWindow(CmObject* context)
{
    MRoot* root = rootOf(context);
    return findOrOpen("UTextEditorWindow", notepadOf(root), root, PArrangeController::kNotepadWindow);
}

// --- Registration --------------------------------------------------------------------------

void registerProjectWindowFactoryClasses()
{
    registerClass<PProjectWindowFactory>(UWindowFactory::classRecord(), nullptr);
    registerClass<MArrangeWindowFactory>(UWindowFactory::classRecord(), nullptr);
    registerClass<PPoolWindowFactory>(PProjectWindowFactory::classRecord(), nullptr);
    registerClass<PMarkerWindowFactory>(PProjectWindowFactory::classRecord(), nullptr);
    registerClass<PMasterTrackEditorFactory>(PProjectWindowFactory::classRecord(), nullptr);
    registerClass<PNotepadWindowFactory>(PProjectWindowFactory::classRecord(), nullptr);
}

void registerProjectWindowFactories()
{
    // One of each for the program's life; constructing one registers it.
    static UWindowFactory* factories[5] = {};
    if (!factories[0]) {
        factories[0] = new MArrangeWindowFactory();
        factories[1] = new PPoolWindowFactory();
        factories[2] = new PMarkerWindowFactory();
        factories[3] = new PMasterTrackEditorFactory();
        factories[4] = new PNotepadWindowFactory();
        return;
    }
    UWindowManager* windows = UWindowManager::getInstance();
    for (UWindowFactory* factory : factories)
        if (!windows->findFactoryById(factory->getFactoryId()))
            windows->addFactory(factory);
}

} // namespace lumetra
