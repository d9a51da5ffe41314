#pragma once
// File > Export > "Score...": the dialog of the skin's "Export Score" description (the
// export view's resolution and the switch of one picture per page), the file it goes to, and
// the export of the window's score through its page layout.

#include "score/draw/ScorePrinting.h"
#include "ui/skin/UDialogController.h"

#include <cstdint>
#include <string>

namespace lumetra {

class ScoreFrame;
class UExportView;
class UWindow;

class ScoreExportDialog : public UDialogController {
    LUMETRA_DECLARE_CLASS(ScoreExportDialog, UDialogController)
public:
    static constexpr const char* kTemplate = "Export Score";

    ScoreExportDialog();
    ~ScoreExportDialog() override;

    // "pictures": the export view's switch (none before the view is built).
    UValue* findValue(const char* name, uint32_t selector) override;
    // Keeps the export view the description built.
    UView* verifyView(UView* view, UIElement* element) override;
    // OK confirms; OK and Cancel close.
    void update(CmObject* sender, int32_t hint) override;

    bool isConfirmed() const { return confirmed_; }
    UExportView* getExportView() const { return view_; }
    // The dialog running now (the innermost), none outside one.
    static ScoreExportDialog* getRunning();

    // Runs the dialog modally: true with OK; the resolution and switch are the export view's
    // process-wide values.
    static bool run();

private:
    UExportView* view_ = nullptr; // retained
    bool confirmed_ = false;
};

// The file a score export goes to, asked with the save dialog in the folder of the window's
// project: a picture's base ("NAME.png") or the PDF file; empty when cancelled.
std::string chooseScoreExportFile(ScoreFrame& frame, bool pictures);
// "Export Score" of a score window: the dialog, the file, then the export as a task of the run
// loop (the panes in page mode while it runs). 0 when the frame shows no window.
int32_t answerScoreExportCommand(ScoreFrame& frame, bool query);

void registerScoreExportDialogClasses();

} // namespace lumetra
