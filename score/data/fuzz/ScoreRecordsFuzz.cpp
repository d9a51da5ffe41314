// Untrusted bytes as a score record: records travel inside projects received from others.
// The first byte picks the record and the form: even bytes the binary archive's contents of
// record (byte / 2) % 27, odd bytes its attribute tree as XML. Records 25 and 26 are the
// staff presets as they are stored: the settings file's preset list (an object record) and
// a preset file of the "Staff Settings" list (whatever the form bit).
#include "foundation/object/FArchive.h"
#include "foundation/presets/FFilePresetList.h"
#include "foundation/presets/FPresetPool.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "score/data/ChordData.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScMarkRecords.h"
#include "score/data/ScAttrib.h"
#include "score/data/ScNoteAttrib.h"
#include "score/data/ScTextAttrib.h"
#include "score/data/StaffSettings.h"
#include "score/data/VoiceData.h"
#include "score/data/ScoreDataRegistration.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// The numbers are part of the input format: changing one gives saved inputs another meaning. The
// default case serves 24, since the caller handles 25 and 26 before coming here. The caller owns
// the returned record and releases it.
lumetra::CmObject* makeRecord(int kind)
{
    using namespace lumetra;
    switch (kind) {
    case 0: return new ScCoordAttrib();
    case 1: return new ScTextAttrib();
    case 2: return new ScFontDesc();
    case 3: return new ScNamedFontDesc();
    case 4: return new CmAttribCollection();
    case 5: return new MScoreEvent();
    case 6: return new ChordData();
    case 7: return new ChordTypeString();
    case 8: return new StaffKeyClefAttrib();
    case 9: return new StaffQuantizeAttrib();
    case 10: return new StaffDrumAttrib();
    case 11: return new StaffSizeAttrib();
    case 12: return new StaffInstrumentAttrib();
    case 13: return new Polyphonic();
    case 14: return new VoiceData();
    case 15: return new VoiceDataPreset();
    case 16: return new ScArpAttrib();
    case 17: return new ScSpacerData();
    case 18: return new ScRehearsalData();
    case 19: return new ScGlobalTextAttrib();
    case 20: return new ScEndingData();
    case 21: return new SlurData();
    case 22: return new ScTupletAttrib();
    case 23: return new ScNoteAttrib();
    default: return new MLineEvent();
    }
}

// These two follow the last number of makeRecord and end the range. A further record means
// changing the modulus in the entry point as well.
constexpr int kPresetList = 25;
constexpr int kPresetFile = 26;

// Both forms start from a stored object and not from a ready-made record, so the reading code
// itself decides what to create. Null means the bytes were refused; anything else is released at
// once.
void readStaffPresets(int kind, lumetra::FMemoryStream& stream)
{
    using namespace lumetra;
    if (kind == kPresetFile) {
        if (FShared* preset = FFilePresetList::readPresetFile(stream, "Staff_SettingsPreset"))
            preset->release();
        return;
    }
    FBinaryArchive archive(&stream, false);
    // The filter is handed over by address, so the list is static and outlives the archive.
    static const FClassAllowList allowed{"CmLinkedList", "VoiceDataPreset", "VoiceData"};
    archive.setClassFilter(&allowed);
    if (CmObject* list = archive.readObject("CmLinkedList", true))
        list->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    // The comma expression runs both registrations once per process, before the first input is
    // read.
    static const bool registered = (registerScoreData(), VoiceData::allowStoredClasses(), true);
    (void)registered;
    // Without a first byte there is nothing to select a record with, and data[0] would lie outside
    // the input.
    if (size < 1)
        return 0;
    // The lowest bit picks the form and the other seven the record. Byte 28 is VoiceData (14) in
    // binary and 29 the same record as a tree; byte 55 gives 27 % 27 = 0, a ScCoordAttrib tree.
    const bool tree = (data[0] & 1) != 0;
    const int kind = (data[0] >> 1) % 27;
    // The copy gives the stream writable memory holding just the bytes after the selector. An
    // input of one byte becomes an empty stream.
    std::vector<uint8_t> bytes(data + 1, data + size);
    FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    if (kind == kPresetList || kind == kPresetFile) {
        readStaffPresets(kind, stream);
        return 0;
    }
    CmObject* record = makeRecord(kind);
    if (tree) {
        FXmlArchive archive(&stream, false);
        static const FClassAllowList allowed{"CmAttribCollection", "ScCoordAttrib", "ScTextAttrib",
                                             "ChordData",          "MScoreEvent",   "VoiceData"};
        archive.setClassFilter(&allowed);
        // The record is restored only when the outer element parses. The result is ignored because
        // refusal is a valid outcome; what counts is that reading does no harm.
        if (archive.readElement("t"))
            (void)archive.restoreRoot("r", record);
    } else {
        FBinaryArchive archive(&stream, false);
        static const FClassAllowList allowed{"ScCoordAttrib", "ScTextAttrib", "ChordData", "CmAttribCollection",
                                             "MScoreEvent",   "VoiceData",    "ScLongValue"};
        archive.setClassFilter(&allowed);
        (void)archive.readContents(record);
    }
    // Reached after success and failure alike, so a partly filled record has its destructor
    // exercised too.
    record->release();
    return 0;
}
