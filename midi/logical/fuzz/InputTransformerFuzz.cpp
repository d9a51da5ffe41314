// Untrusted bytes as an input transformer's stored modules (they travel with projects). A
// transformer that reads processes live events without leaving the MIDI ranges and writes
// itself back to the same bytes it then reads.
#include "devices/core/PMidiEvent.h"
#include "foundation/object/FArchive.h"
#include "midi/logical/LeInputTransformer.h"
#include "midi/logical/LogicalPreset.h"
#include "midi/logical/LogicalRegistration.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/dialogs/Alerts.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace lumetra;

// The class filter goes on before the read, so it is in force when the first stored class name is
// met. The caller keeps the stream; the archive here lasts only for the call.
bool readInto(InputTransformer& transformer, FMemoryStream& stream)
{
    FBinaryArchive archive(&stream, false);
    archive.setClassFilter(&leStoredClasses());
    return transformer.read(archive);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static dialogs::ScriptedAlerts alerts;
    // The comma expression registers the classes and installs the alert backend once, on the first
    // input; later calls find the static already set.
    static const bool registered = (registerLogical(), dialogs::setAlertBackend(&alerts), true);
    (void)registered;
    std::vector<uint8_t> bytes(data, data + size);
    auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    {
        InputTransformer transformer;
        if (readInto(transformer, *stream)) {
            // Note on, note off, controller, pitch bend, and a note on with the highest channel
            // nibble, 15.
            for (uint8_t status : {0x90, 0x80, 0xB3, 0xE0, 0x9F}) {
                PMidiEvent event(status, 60, status == 0x80 ? 0 : 100);
                const int32_t result = transformer.processEvent(event);
                // A result other than 1 or 2, or a data byte with its top bit set, counts as a
                // failure.
                if ((result != 1 && result != 2) || event.getData1() > 127 || event.getData2() > 127)
                    std::abort();
            }
            auto* again = new FMemoryStream;
            {
                FBinaryArchive out(again, true);
                if (!transformer.write(out))
                    std::abort();
            }
            // Writing leaves the position at the end, so the second read needs the stream set back
            // to its start.
            again->rewind();
            InputTransformer reread;
            if (!readInto(reread, *again) || reread.isActive() != transformer.isActive())
                std::abort();
            again->release();
        }
    }
    stream->release();
    alerts.clear();
    FArchive::releaseKeptObjects();
    return 0;
}
