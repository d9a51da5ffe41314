#pragma once
// Printing a score window: File > "Print..." hands a task holding the window to the run
// loop's late release; when it is released the window's panes are made again in page mode,
// the shown score prints the pages the print dialog asks for, and the panes go back to edit
// mode (whatever became of the job). File > "Page Setup..." runs the printer's page setup.

#include "foundation/object/CmObject.h"
#include "score/draw/ScorePrinting.h"

#include <cstdint>
#include <optional>

namespace lumetra {

class ScoreFrame;
class UWindow;

class ScorePrintTask : public CmObject {
    LUMETRA_DECLARE_CLASS(ScorePrintTask, CmObject)
public:
    // The window is retained until the task is released.
    explicit ScorePrintTask(UWindow* window);
    // The same sequence exporting the pages into files instead (File > Export > "Score...").
    ScorePrintTask(UWindow* window, const ScoreExportJob& job);
    ScorePrintTask(const ScorePrintTask&) = delete;
    // Runs the print sequence on the window.
    ~ScorePrintTask() override;
    CmObject* clone() const override { return nullptr; }

    // Page mode, the window's frame found again and printed, then edit mode again at the
    // next notification round. The pages printed; -1 when the window has no score frame in
    // page mode or the dialog was cancelled.
    static int32_t printWindow(UWindow& window);
    // The same with the pages exported; a failed export says why in an alert.
    static int32_t exportWindow(UWindow& window, const ScoreExportJob& job);

private:
    static int32_t runOnWindow(UWindow& window, const std::optional<ScoreExportJob>& job);
    UWindow* window_;
    std::optional<ScoreExportJob> job_;
};

// The File menu's two rows of a score view: "Print" (the task to the run loop) and
// "PageSetup" (the page setup dialog); 0 for another name.
int32_t answerScorePrintCommand(ScoreFrame& frame, const char* name, bool query);

void registerScorePrintTaskClasses();

} // namespace lumetra
