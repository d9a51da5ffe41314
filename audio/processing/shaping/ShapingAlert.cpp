/*
 * Shows a note with a single OK button; callers pass the untranslated message, since tr is applied
 * here.
 */
#include "audio/processing/shaping/ShapingAlert.h"

#include "foundation/text/UTranslator.h"
#include "platform/dialogs/Alerts.h"

namespace lumetra::shaping {

void noteAlert(const char* message)
{
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    request.message = tr(message);
    request.buttons = {tr("OK")};
    dialogs::alertBackend().run(request);
}

} // namespace lumetra::shaping
