// What the pool window borrows from the layers above it: the clip commands' freezing of
// edits and processing of clip ranges from audio editing; and the project window's maker
// of its pool window; the audio part editor's "Find Selected in Pool" selects in it.

#include "audio/editing/MFreezeEdits.h"
#include "audio/editing/functions/process/MAudioProcessCommands.h"
#include "audio/editing/views/MAudioPartEditController.h"
#include "framework/GAction.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "project/document/PArrangement.h"
#include "project/pool/PPoolController.h"
#include "project/window/PArrangeController.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

int32_t processPoolClipRange(PAudioClip* clip, GAction& action, int32_t start, int32_t length, bool query,
                             bool reuseSettings)
{
    return MAudioProcessCommands::processClipRange(clip, action, start, length, query, reuseSettings);
}

// The project's pool window: the open one brought to the front, else a new one.
CmObject* makePoolToolWindow(PArrangeController* project, bool show)
{
    PArrangement* document = project ? project->getDocument() : nullptr;
    MRoot* root = document ? document->getRoot() : nullptr;
    PPool* pool = root ? root->getPool() : nullptr;
    UWindow* window = pool ? pool->openWindow(0) : nullptr;
    if (window && show)
        window->show();
    return window;
}

// The clips in the project's open pool window.
bool selectInProjectPool(MRoot* root, const CmContainer& clips)
{
    PPool* pool = root ? root->getPool() : nullptr;
    return pool && pool->selectInWindow(clips);
}

} // namespace

void registerPoolWindowHooks()
{
    PArrangeController::setToolWindowMaker(PArrangeController::kPoolWindow, &makePoolToolWindow);
    PPoolClipOperations operations;
    operations.freezeClipEdits = &flattenClips;
    operations.processClipRange = &processPoolClipRange;
    PPoolController::setClipOperations(operations);
    MAudioPartEditController::setPoolSelector(&selectInProjectPool);
}

} // namespace lumetra
