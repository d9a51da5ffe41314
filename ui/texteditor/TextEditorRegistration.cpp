/*
 * Builds the text editor's registration table, which names the controls table as the one it rests
 * on, and runs it when registerTextEditor is called.
 */
#include "ui/texteditor/TextEditorRegistration.h"

#include "ui/controls/ControlsRegistration.h"

namespace lumetra {

void registerTextEditorClasses();

RegistrationTable& textEditorRegistrationTable()
{
    static RegistrationTable table("texteditor", {&controlsRegistrationTable()},
                                   {
                                       &registerTextEditorClasses,
                                   });
    return table;
}

void registerTextEditor() { textEditorRegistrationTable().run(); }

} // namespace lumetra
