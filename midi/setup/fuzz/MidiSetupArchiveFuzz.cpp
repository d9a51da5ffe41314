// Untrusted bytes as the stored forms of the MIDI setup, its filters, a quantize, an
// editor window's settings and a controller-number value: settings and layouts travel with projects and setups. The
// first byte picks the reader; every reader must fail cleanly.
#include "foundation/object/FArchive.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/MidiSetupRegistration.h"
#include "midi/setup/PControllerValue.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/PMidiFilterSetup.h"
#include "midi/setup/PMidiSetup.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdint>
#include <vector>

// Uses the first byte to choose one of eight readers and hands it the remaining bytes through a
// binary archive. After a successful read several cases go on to quantize, filter or make text
// with the object, so values the reader accepted also reach the code that computes with them.
// Results are not compared: a run fails by crashing, hanging or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerMidiSetup(), true);
    (void)registered;
    // An empty input has no selector byte, and data + 1 below would lie past its end.
    if (size < 1)
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    {
        FBinaryArchive archive(stream, false);
        static const FClassAllowList allowed{"MGridQuantize", "MQuantizePattern"};
        archive.setClassFilter(&allowed);
        const MFixedBarProvider bars(1920.0);
        // The remainder gives each byte value a case: 14 % 8 is 6 and reads the edit settings,
        // while a remainder of 7 falls to default.
        switch (data[0] % 8) {
        case 0: {
            PMidiSetup setup;
            if (setup.read(archive))
                (void)setup.getQuantize()->quantize(1000.0, bars, MMidiQuantize::kNearest);
            break;
        }
        case 1: {
            PMidiFilterSetup filter;
            if (filter.read(archive))
                (void)filter.isRecordFiltered(0x90);
            break;
        }
        case 2: {
            PMidiChaseFilterSetup chase;
            (void)chase.read(archive);
            break;
        }
        case 3: {
            MGridQuantize grid;
            // The positions are the bar start, a fractional one inside the bar, one just before
            // the bar end at 1920, and 5e9, which no 32-bit integer can hold.
            if (grid.read(archive))
                for (double at : {0.0, 999.5, 1919.9, 5e9})
                    for (int32_t mode = 0; mode < 3; ++mode)
                        (void)grid.quantize(at, bars, mode);
            break;
        }
        case 4: {
            MQuantizePattern pattern;
            if (pattern.read(archive))
                for (int32_t mode = 0; mode < 3; ++mode)
                    (void)pattern.quantize(1000.0, bars, mode);
            break;
        }
        case 5:
            if (CmObject* object = archive.readObject("MMidiQuantize", true))
                object->release();
            break;
        case 6: {
            PMidiEditSettings record;
            (void)record.read(archive);
            break;
        }
        default: {
            PControllerValue controller;
            if (controller.read(archive)) {
                CmStr text;
                controller.getString(text);
            }
            break;
        }
        }
    }
    stream->release();
    FArchive::releaseKeptObjects();
    return 0;
}
