// Untrusted bytes as logical preset data (preset lists and exchanged presets hold them).
// A preset that reads is evaluated and applied to a live event, written as script text,
// and written again: what it writes reads back to the same script.
#include "devices/core/PMidiEvent.h"
#include "foundation/object/FArchive.h"
#include "midi/logical/LogicalPreset.h"
#include "midi/logical/LogicalRegistration.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/dialogs/Alerts.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace lumetra;

std::string scriptOf(logicalPreset& preset)
{
    CmStr text;
    preset.getText(text, true);
    return text.text();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static dialogs::ScriptedAlerts alerts;
    static const bool registered = (registerLogical(), dialogs::setAlertBackend(&alerts), true);
    (void)registered;
    std::vector<uint8_t> bytes(data, data + size);
    auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    if (logicalPreset* preset = leReadPresetData(*stream)) {
        if (preset->function->getValue() < 0 || preset->function->getValue() > 6)
            std::abort();
        PMidiEvent event(0x90, 60, 100);
        leEventRef ref;
        ref.liveEvent = &event;
        int32_t result = 0;
        (void)leEvaluateConditions(*preset, ref, 0, result);
        for (int32_t i = 0; i < preset->actions().getCount(); ++i)
            if (auto* action = dynamic_cast<leActionBase*>(preset->actions().at(i))) {
                action->cacheOperands();
                (void)action->apply(ref, preset->context);
            }
        if (event.getData1() > 127 || event.getData2() > 127)
            std::abort();
        const std::string script = scriptOf(*preset);
        auto* again = new FMemoryStream;
        if (!leWritePresetData(*preset, *again))
            std::abort();
        again->rewind();
        logicalPreset* reread = leReadPresetData(*again);
        if (!reread || scriptOf(*reread) != script)
            std::abort();
        reread->release();
        again->release();
        preset->release();
    }
    stream->release();
    alerts.clear();
    FArchive::releaseKeptObjects();
    return 0;
}
