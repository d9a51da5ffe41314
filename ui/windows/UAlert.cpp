/*
 * Turns a message and up to three button texts into one request, runs it on the alert backend and
 * hands back the number of the button that closed it.
 */
#include "ui/windows/UAlert.h"

#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "platform/dialogs/Alerts.h"

namespace lumetra {

namespace {

dialogs::AlertAnswer runAlert(dialogs::AlertKind kind, const char* message, const char* first, const char* second,
                              const char* third, bool checkBox)
{
    dialogs::AlertRequest request;
    request.kind = kind;
    request.message = message ? message : "";
    // A null and an empty first text both become OK, so the row has at least one button: "" and
    // "No" show OK and No.
    request.buttons.emplace_back(first && *first ? first : standardWords::OK.getText());
    // A later button without the one before it would change its number: it stops the row.
    if (second && *second) {
        request.buttons.emplace_back(second);
        if (third && *third)
            request.buttons.emplace_back(third);
    }
    if (checkBox)
        request.checkBoxText = tr(dialogs::kDoNotShowAgain);
    return dialogs::alertBackend().run(request);
}

} // namespace

int16_t showNoteAlert(const char* message, const char* first, const char* second, const char* third)
{
    return int16_t(runAlert(dialogs::AlertKind::note, message, first, second, third, false).button);
}

int32_t showCautionAlert(const char* message, const char* first, const char* second, const char* third,
                         bool* doNotAsk)
{
    // Cleared before the alert runs, so a value left from an earlier call is not seen while it is
    // open.
    if (doNotAsk)
        *doNotAsk = false;
    const dialogs::AlertAnswer answer =
        runAlert(dialogs::AlertKind::caution, message, first, second, third, doNotAsk != nullptr);
    if (doNotAsk)
        *doNotAsk = answer.checked;
    return answer.button;
}

} // namespace lumetra
