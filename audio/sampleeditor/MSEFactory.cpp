/*
 * Writes a sample editor window into layout attributes and opens it again from them. Saving goes
 * from the window to its frame's first unit, and that unit's clip mode decides between the base
 * factory's record and a record by pool and clip index. Restoring takes the same branch from the
 * FromPool mark, finds pool and clip, and then opens, attaches, loads and shows the window in that
 * order.
 */
#include "audio/sampleeditor/MSEFactory.h"

#include "audio/clips/PAudioClip.h"
#include "audio/sampleeditor/PSampleEditController.h"
#include "editors/eventframework/MTimeEditController.h"
#include "foundation/object/FClass.h"
#include "model/MContext.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// Null when the window, its owner or an owner object of the expected class is absent, so the
// caller needs one check only.
MTimeEditController* frameOf(UWindow* window)
{
    UWindowOwner* owner = window ? window->getOwner() : nullptr;
    return owner ? dynamic_cast<MTimeEditController*>(owner->getOwnerObject()) : nullptr;
}

// The open projects' pool with that identifier.
PPool* poolWithId(uint32_t id)
{
    MProject& project = MProject::instance();
    for (int32_t i = 0; i < project.getRootCount(); ++i)
        if (MRoot* root = project.getRootAt(i))
            if (PPool* pool = root->getPool(); pool && pool->getPoolId() == id)
                return pool;
    return nullptr;
}

} // namespace

bool MSEFactory::saveWindowAttributes(UWindow* window, FAttributes& attributes, CmObject* model)
{
    MTimeEditController* frame = frameOf(window);
    if (!frame)
        return false;
    // A window of another project is not this layout's.
    if (model && getWindowRoot(window) != model)
        return false;
    // The first unit alone tells whether this is a sample editor; the count is checked before the
    // unit is asked for.
    auto* unit = frame->countUnits() > 0 ? dynamic_cast<PSampleEditController*>(frame->getUnit(0)) : nullptr;
    if (!unit)
        return false;
    if (!unit->isClipMode())
        return MTimeWindowFactory::saveWindowAttributes(window, attributes, model);
    // Without a model only the mark is set here, with no pool or index. If those are absent on
    // restoring, the active project's pool and its first audio clip are used.
    attributes.setInt(kFromPool, 1);
    if (!model)
        return MTimeWindowFactory::saveWindowAttributes(window, attributes, model);
    PAudioClip* clip = unit->getClip();
    PPool* pool = clip ? clip->getOwner() : nullptr;
    if (!pool)
        return false;
    attributes.setInt(kClipIndex, pool->indexOfMedia(clip));
    attributes.setInt(kPoolID, int64_t(pool->getPoolId()));
    return window->saveAttributes(attributes);
}

UWindow* MSEFactory::restoreWindowFromAttributes(FAttributes& attributes, CmObject* model)
{
    bool fromPool = false;
    if (!attributes.getBool(kFromPool, fromPool) || !fromPool)
        return MTimeWindowFactory::restoreWindowFromAttributes(attributes, model);
    int32_t value = 0;
    PPool* pool = nullptr;
    // The active project serves only when no pool identifier is stored. A stored one that matches
    // no open pool ends in null rather than in another project's pool.
    if (attributes.getInt32(kPoolID, value))
        pool = poolWithId(uint32_t(value));
    else if (MRoot* active = MProject::instance().getActiveRoot())
        pool = active->getPool();
    MRoot* root = pool ? pool->getRoot() : nullptr;
    if (!root)
        return nullptr;
    PAudioClip* clip = nullptr;
    if (attributes.getInt32(kClipIndex, value))
        clip = dynamic_cast<PAudioClip*>(pool->getMediaAt(value));
    else
        clip = dynamic_cast<PAudioClip*>(pool->getMediaAt(0, "PAudioClip"));
    if (!clip)
        return nullptr;
    // A window open for the clip already is only brought forward.
    if (UWindow* open = findSampleEditorWindow(clip)) {
        open->bringToFront();
        return open;
    }
    auto* context = new MEditContext(root, clip);
    UWindow* window = openClipEditor(clip, context);
    // Released before the null check, so a failed open gives up the creating reference too.
    context->release();
    if (!window)
        return nullptr;
    // Under the pool's window (or the window it lies in), else the project's window.
    UDesktop* desktop = UDesktop::getDesktop();
    UWindow* owner = desktop ? desktop->findWindowForModel("UWindow", pool) : nullptr;
    if (owner && owner->getParentWindow() && owner->getParentWindow() != desktop)
        owner = owner->getParentWindow();
    if (!owner && desktop)
        owner = desktop->findWindowForModel("UWindow", root);
    // The search by model may come back with the new window itself, which cannot be its own owner.
    // Closing it keeps a window without an owner from staying behind.
    if (!owner || owner == window) {
        window->close();
        return nullptr;
    }
    owner->attachWindow(window);
    // The attributes are loaded after attaching but before showing, so the window first appears
    // with its stored state.
    window->loadAttributes(attributes);
    window->setStateBits(UWindow::kStateRestored, true);
    window->show();
    return window;
}

void registerSampleEditorFactoryClasses()
{
    registerClass<MSEFactory>(MTimeWindowFactory::classRecord(), &createDefaultInstance<MSEFactory>);
}

} // namespace lumetra
