#include "ui/controls/UCommonDialog.h"

#include "platform/dialogs/TextPrompt.h"

namespace lumetra {

bool UCommonDialog::askText(const char* title, const char* label, CmStr& text)
{
    dialogs::TextPromptRequest request;
    request.title = title ? title : "";
    request.label = label ? label : "";
    request.defaultText = text.text();
    const dialogs::TextPromptAnswer answer = dialogs::textPromptBackend().run(request);
    if (!answer.confirmed)
        return false;
    text = answer.text.c_str();
    return true;
}

} // namespace lumetra
