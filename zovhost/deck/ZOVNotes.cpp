#include "zovhost/deck/ZOVNotes.h"

#include "foundation/text/UTranslator.h"
#include "platform/dialogs/Alerts.h"

#include <string>

namespace lumetra {

namespace {

void run(std::string message)
{
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    request.message = std::move(message);
    dialogs::alertBackend().run(request);
}

// The translated format with its first occurrence of `marker` replaced; no printf, so that
// a translation cannot bring conversions of its own.
std::string filled(const char* format, std::string_view marker, std::string_view argument)
{
    std::string text = UTranslator::instance().translate(format);
    const size_t at = text.find(marker);
    if (at != std::string::npos)
        text.replace(at, marker.size(), argument);
    return text;
}

} // namespace

void showAudioNote(const char* english) { run(UTranslator::instance().translate(english)); }

void showAudioNote(const char* format, std::string_view argument) { run(filled(format, "%s", argument)); }

void showAudioNote(const char* format, int value) { run(filled(format, "%d", std::to_string(value))); }

} // namespace lumetra
