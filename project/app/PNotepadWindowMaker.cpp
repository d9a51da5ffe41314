// The project window's notepad: project/window cannot see the text editor's window, so the
// application, above both, hands the project controller its maker.
#include "foundation/text/UTranslatedString.h"
#include "framework/editors/GEditController.h"
#include "model/MRoot.h"
#include "project/document/PArrangement.h"
#include "project/window/PArrangeController.h"
#include "ui/texteditor/UTextEditorWindow.h"
#include "ui/windows/UDesktop.h"

namespace lumetra {

namespace {

UTranslatedString kNotepadTitle{"Notepad"};

// The project's text under 'NPad' (made empty and owned by the project on first use) in a
// text editor attached to the project window; a window that shows it comes to the front.
CmObject* makeNotepadWindow(PArrangeController* project, bool show)
{
    PArrangement* document = project ? project->getDocument() : nullptr;
    MRoot* root = document ? document->getRoot() : nullptr;
    if (!root)
        return nullptr;
    auto* text = dynamic_cast<UTextEditorBuffer*>(root->getAttributes().getObject(PArrangement::kNotepadKey));
    if (text) {
        if (UDesktop* desktop = UDesktop::getDesktop())
            if (UWindow* shown = desktop->findWindowForModel("UTextEditorWindow", text)) {
                shown->bringToFront();
                return shown;
            }
    } else {
        // A new buffer counts no reference yet: the project takes its own.
        text = new UTextEditorBuffer();
        root->getAttributes().setObject(PArrangement::kNotepadKey, text, 2);
    }
    auto* window = new UTextEditorWindow(URect(100, 100, 300, 300), kNotepadTitle.getText(), text);
    GEditController* editor = project->getController();
    if (UWindow* projectWindow = editor ? editor->getWindow() : nullptr)
        projectWindow->attachWindow(window);
    if (show)
        window->show();
    return window;
}

} // namespace

void registerNotepadWindowMaker()
{
    PArrangeController::setToolWindowMaker(PArrangeController::kNotepadWindow, &makeNotepadWindow);
}

} // namespace lumetra
