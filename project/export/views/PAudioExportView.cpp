/*
 * Shows the options view of the engine selected in an export job and keeps area and job in step
 * with the save dialog. Messages come in through handleMessage, which stores the path, switches
 * the engine or passes the message on; after a switch updateEngineView swaps the child. The job's
 * entries hold the engine views, and this view holds references of its own on the job and the
 * shown view.
 */
#include "project/export/views/PAudioExportView.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FPath.h"
#include "project/export/CoderEngine.h"
#include "project/export/PAudioExport.h"
#include "ui/controls/ControlScheme.h"
#include "ui/draw/UScheme.h"

#include <cstring>

namespace lumetra {

PAudioExportView::PAudioExportView(const URect& frame, PAudioExport* job) : UView(frame, kName), job_(job)
{
    if (job_)
        job_->retain();
    setSizeMode(0xF00);
}

PAudioExportView::PAudioExportView(const PAudioExportView& other) : UView(other), job_(other.job_)
{
    if (job_)
        job_->retain();
    keepPath(other.selectedPath_);
}

PAudioExportView::~PAudioExportView()
{
    // The shown view goes with the children; the entry keeps its own reference.
    if (selectedPath_)
        selectedPath_->release();
    if (job_)
        job_->release();
}

CmObject* PAudioExportView::create() { return new PAudioExportView(); }

URect PAudioExportView::defaultFrame()
{
    return URect(0, 0, kBaseWidth + 4 * currentControlScheme().getMetric(0), kHeight);
}

// The copy is made before the old path is released, so the stored path itself may be passed in.
// Null or an object of another class clears the path.
void PAudioExportView::keepPath(CmObject* path)
{
    // The dialog's path lives only as long as its message: the view keeps a copy.
    FNPath* copy = path && path->isA("FNPath") ? static_cast<FNPath*>(path->clone()) : nullptr;
    if (selectedPath_)
        selectedPath_->release();
    selectedPath_ = copy;
}

void PAudioExportView::updateEngineView()
{
    // The old view is taken out first, so the area stays empty when no engine is selected or it
    // has no view.
    if (shown_) {
        removeChild(shown_);
        shown_->release();
        shown_ = nullptr;
    }
    EngineInfo* info = job_ ? job_->getSelectedEngine() : nullptr;
    if (!info)
        return;
    if (info->engine && !info->optionsView)
        info->optionsView = info->engine->createOptionsView(true);
    auto* view = dynamic_cast<UView*>(info->optionsView);
    if (!view)
        return;
    // This reference goes with the children, apart from the one the entry keeps; without it,
    // removing the view would use up the entry's.
    view->retain();
    shown_ = view;
    const int32_t width = view->getFrame().getWidth(), height = view->getFrame().getHeight();
    view->setFrame(URect(0, 0, width, height), false);
    const URect& own = getFrame();
    // The area keeps its top left corner and takes only the size of the view.
    setFrame(URect(own.left, own.top, own.left + width, own.top + height), true);
    addChild(view);
    invalidateAll();
}

bool PAudioExportView::handleMessage(FMessage* message)
{
    if (!message || !message->is("FileSelector"))
        return UView::handleMessage(message);
    const auto* kind = dynamic_cast<const CmString*>(message->getObject("Type"));
    const char* type = kind ? kind->text() : "";
    // The selected engine is looked up at each call, so the receiver depends on when this runs.
    auto toEngine = [&] {
        EngineInfo* info = job_ ? job_->getSelectedEngine() : nullptr;
        if (info && info->engine)
            info->engine->handleMessage(message);
    };
    if (std::strcmp(type, "NewSelectedPath") == 0) {
        keepPath(message->getObject("SelectedPath"));
    } else if (std::strcmp(type, "NewFileType") == 0) {
        if (const auto* fileType = dynamic_cast<const FFileType*>(message->getObject("FileType"))) {
            // The engine selected so far hears of the new type before the selection moves on.
            toEngine();
            if (job_) {
                job_->selectEngineByFileType(*fileType);
                updateEngineView();
            }
        }
    } else if (std::strcmp(type, "OkClicked") == 0) {
        keepPath(message->getObject("SelectedPath"));
        // An OK without a usable path reaches neither job nor engine. Otherwise the job has the
        // path before the engine handles the OK.
        if (selectedPath_) {
            if (job_)
                job_->setPath(*selectedPath_);
            toEngine();
        }
    } else if (std::strcmp(type, "CancelClicked") == 0) {
        toEngine();
    }
    return true;
}

void registerAudioExportViewClasses()
{
    registerClass<PAudioExportView>(UView::classRecord(), &PAudioExportView::create);
}

} // namespace lumetra
