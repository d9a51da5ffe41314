/*
 * Carries the score export command from the modal dialog to the task that does the work.
 * answerScoreExportCommand() runs the dialog, reads the switch and resolution that the export view
 * left in its process-wide values, asks for a file and puts all three in the job of a
 * ScorePrintTask. The dialog object only notes the OK button and catches the export view while the
 * description is built, so that the skin's switch can show that view's value. Cancelling at either
 * question ends the command before a task is made.
 */
#include "score/editor/ScoreExportDialog.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "model/MRoot.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/FileDialogs.h"
#include "score/editor/ScoreExportView.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScorePrintTask.h"
#include "score/editor/UScoreView.h"
#include "score/model/Score.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

#include <string_view>
#include <vector>

namespace lumetra {

namespace {

// Used as a stack, with the innermost dialog at the back. The pointers hold no reference, so run()
// takes each one off before it releases the dialog.
std::vector<ScoreExportDialog*>& running()
{
    static std::vector<ScoreExportDialog*> dialogs;
    return dialogs;
}

} // namespace

ScoreExportDialog::ScoreExportDialog() : UDialogController(kTemplate) {}

ScoreExportDialog::~ScoreExportDialog()
{
    if (view_)
        view_->release();
}

UValue* ScoreExportDialog::findValue(const char* name, uint32_t)
{
    if (name && std::string_view(name) == "pictures" && view_)
        return view_->getSwitchValue();
    return nullptr;
}

UView* ScoreExportDialog::verifyView(UView* view, UIElement* element)
{
    // Only the first export view is kept: taking a second would overwrite the pointer and lose the
    // reference held on the first.
    if (auto* exportView = dynamic_cast<UExportView*>(view); exportView && !view_) {
        view_ = exportView;
        view_->retain();
    }
    return UDialogController::verifyView(view, element);
}

void ScoreExportDialog::update(CmObject* sender, int32_t hint)
{
    // The standard OK button's value is its dialog's, which passes it on.
    if (const auto* value = dynamic_cast<const UValue*>(sender);
        value && value->getTag() == kOkTag && value->getOwner() &&
        (value->getOwner() == this || value->getOwner() == static_cast<CmObject*>(getDialog())))
        confirmed_ = true;
    // The base class gets the change after the flag is set, so a close it makes on OK already
    // finds confirmed_ true.
    UDialogController::update(sender, hint);
}

ScoreExportDialog* ScoreExportDialog::getRunning() { return running().empty() ? nullptr : running().back(); }

bool ScoreExportDialog::run()
{
    auto* dialog = new ScoreExportDialog;
    running().push_back(dialog);
    const bool shown = dialog->createDialog(0, tr("Export Score"));
    running().pop_back();
    // Read before the release below, which may destroy the dialog. One that could not be shown
    // counts as cancelled.
    const bool confirmed = shown && dialog->isConfirmed();
    dialog->release();
    return confirmed;
}

std::string chooseScoreExportFile(ScoreFrame& frame, bool pictures)
{
    dialogs::DialogRequest request;
    request.mode = dialogs::DialogMode::saveFile;
    request.title = tr("Export Score");
    if (pictures)
        request.filters.push_back({tr("PNG Pictures"), {"png"}});
    else
        request.filters.push_back({tr("PDF Document"), {"pdf"}});
    // Beside the project.
    Score* score = frame.getScore();
    MRoot* root = score && score->context ? score->context->getRoot() : nullptr;
    if (FNPath* folder = root ? root->getWorkingDirectory() : nullptr)
        request.startFolder = folder->nativePath();
    const dialogs::DialogAnswer answer = dialogs::backend().run(request);
    if (answer.paths.empty())
        return {};
    std::string path = answer.paths.front();
    const std::string_view extension = pictures ? ".png" : ".pdf";
    // The length is compared first because the subtraction is unsigned: for "a" and ".pdf" it
    // would wrap and compare() would throw. "song" becomes "song.pdf", while "song.pdf" stays as
    // it is.
    if (path.size() < extension.size() || path.compare(path.size() - extension.size(), extension.size(), extension) != 0)
        path += extension;
    return path;
}

int32_t answerScoreExportCommand(ScoreFrame& frame, bool query)
{
    UScoreView* view = frame.getView();
    UWindow* window = view ? view->getWindow() : nullptr;
    if (!window)
        return 0;
    // A query is answered before anything opens. Below, a cancelled dialog or file choice also
    // returns 1, so 0 is kept for a frame without a window.
    if (query)
        return 1;
    if (!ScoreExportDialog::run())
        return 1;
    ScoreExportJob job;
    job.pictures = UExportView::exportSwitch();
    job.resolution = UExportView::exportResolution();
    job.path = chooseScoreExportFile(frame, job.pictures);
    if (job.path.empty())
        return 1;
    // The export runs once this command has returned, as a print does.
    auto* task = new ScorePrintTask(window, job);
    if (UController* controller = UController::getController())
        controller->releaseLater(task);
    else
        task->release();
    return 1;
}

void registerScoreExportDialogClasses()
{
    registerClass<ScoreExportDialog>(UDialogController::classRecord(), &createDefaultInstance<ScoreExportDialog>);
}

} // namespace lumetra
