#include "score/editor/ScorePrintTask.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FClass.h"
#include "score/draw/ScorePrinting.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"
#include "score/layout/AutoLayout.h"
#include "score/model/Score.h"
#include "score/settings/ScSettingsSets.h"
#include "score/ui/ScoreMenu.h"
#include "ui/print/UPrinter.h"
#include "ui/windows/UAlert.h"
#include "ui/windows/UController.h"
#include "foundation/text/UTranslator.h"
#include "ui/windows/UWindow.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {

constexpr int32_t kMaxPrintedPages = 9999;

// The status set's mode to the score windows: with `now` they build their panes before this
// returns, else at the next notification round.
void announceMode(bool pages, bool now)
{
    ScStatusSet::global().printMode = pages;
    ScoreMenu* menu = ScoreMenu::current();
    if (!menu)
        return;
    menu->deferChanged(ScoreMenu::kModeChanged);
    if (now)
        FDependencies::getTable().flushDeferred(menu);
}

} // namespace

int32_t ScoreFrame::print()
{
    Score* score = getScore();
    if (!score || !score->pageMode())
        return -1;
    UPrinter printer;
    // The page format and margins of this job are kept with the settings.
    UPrinter::enableSettings();
    useBestResolution(printer);
    UPageRange range{std::clamp(pageCount(*score), 1, kMaxPrintedPages), 1};
    if (!printer.beginDocument(&range))
        return -1;
    int32_t printed = 0;
    const bool drawn = printScorePages(*score, printer, range, printed);
    // The document is ended whatever became of its pages.
    const bool ended = printer.endDocument();
    if (UScoreView* view = getView())
        view->invalidateAll();
    return drawn && ended ? printed : -1;
}

ScorePrintTask::ScorePrintTask(UWindow* window) : window_(window)
{
    if (window_)
        window_->retain();
}

ScorePrintTask::ScorePrintTask(UWindow* window, const ScoreExportJob& job) : ScorePrintTask(window) { job_ = job; }

ScorePrintTask::~ScorePrintTask()
{
    if (!window_)
        return;
    runOnWindow(*window_, job_);
    window_->release();
}

int32_t ScorePrintTask::printWindow(UWindow& window) { return runOnWindow(window, std::nullopt); }

int32_t ScorePrintTask::exportWindow(UWindow& window, const ScoreExportJob& job) { return runOnWindow(window, job); }

int32_t ScorePrintTask::runOnWindow(UWindow& window, const std::optional<ScoreExportJob>& job)
{
    // A window closed before the run loop came to the task prints nothing.
    if (!window.isShown())
        return -1;
    announceMode(true, true);
    ScoreFrame* frame = getScoreFrameOfWindow(&window);
    int32_t printed = -1;
    if (frame && job) {
        std::string reason;
        Score* score = frame->getScore();
        printed = score ? exportScorePages(*score, *job, reason) : -1;
        if (printed < 0) {
            const std::string message = std::string(tr("The score could not be exported.")) + "\n" +
                                        (reason.empty() ? std::string(tr("There is no score to export.")) : reason);
            showNoteAlert(message.c_str());
        }
        if (UScoreView* view = frame->getView())
            view->invalidateAll();
    } else if (frame) {
        printed = frame->print();
    }
    // Back to edit mode always, also when the window showed no score to print: a pane left
    // in page mode would keep the status set's mode for every score window.
    announceMode(false, false);
    return printed;
}

int32_t answerScorePrintCommand(ScoreFrame& frame, const char* name, bool query)
{
    if (std::strcmp(name, "Print") == 0) {
        UScoreView* view = frame.getView();
        UWindow* window = view ? view->getWindow() : nullptr;
        if (!window)
            return 0;
        if (!query) {
            // The job runs once this command has returned.
            auto* task = new ScorePrintTask(window);
            if (UController* controller = UController::getController())
                controller->releaseLater(task);
            else
                task->release();
        }
        return 1;
    }
    if (std::strcmp(name, "PageSetup") == 0) {
        if (!query) {
            UPrinter printer;
            UPrinter::enableSettings();
            printer.pageSetup();
        }
        return 1;
    }
    return 0;
}

void registerScorePrintTaskClasses() { registerClass<ScorePrintTask>(CmObject::classRecord(), nullptr); }

} // namespace lumetra
