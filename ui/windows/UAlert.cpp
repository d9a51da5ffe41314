#include "ui/windows/UAlert.h"

#include "foundation/text/UTranslatedString.h"
#include "platform/dialogs/Alerts.h"

namespace lumetra {

int32_t showNoteAlert(const char* message)
{
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    request.message = message ? message : "";
    request.buttons = {standardWords::OK.getText()};
    return dialogs::alertBackend().run(request).button;
}

} // namespace lumetra
