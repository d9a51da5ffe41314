#pragma once
// All notation settings of one staff as one value: the six staff settings records and the
// staff's long and short names, copied, compared, stored and kept as presets. Key codes
// (0 C major, 1 ... 7 sharps, 8 no accidentals in flat form, 9 ... 15 one to seven flats)
// and their transposition live here too: a preset moves a staff's keys with its
// transposition.

#include "foundation/text/CmStr.h"
#include "score/data/StaffSettings.h"

#include <cstdint>
#include <functional>

namespace lumetra {

class MCommand;
class StaffAttributeAccess;

int16_t toSignedKey(int16_t code);
int16_t toKeyCode(int16_t signedKey);
// The key moved by newTranspose − oldTranspose semitones, as a code (or signed when asked).
int16_t transposeKey(int16_t key, int16_t newTranspose, int16_t oldTranspose, bool signedForm);

class VoiceData : public FShared {
    LUMETRA_DECLARE_CLASS(VoiceData, FShared)
public:
    static constexpr const char* kSection = "Scores";
    static constexpr const char* kDefaultKey = "Default Staff Settings";
    static constexpr const char* kPresetListKey = "Staff Preset List";
    // The preset pool's file-backed list of staff settings presets.
    static constexpr const char* kPresetListName = "Staff Settings";

    VoiceData() = default;
    VoiceData(const VoiceData& other);
    VoiceData& operator=(const VoiceData& other);
    CmObject* clone() const override { return new VoiceData(*this); }

    // Every field but the upper and lower keys.
    bool isEqual(const CmObject* other) const override;
    // The records' own bodies in the order voicing, key and clef, quantize, drums,
    // instrument, size; then the long and the short name.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "Name (long)", "Name (short)", then the sub-trees "Polyphonic", "KeyClef", "Quantize",
    // "Drum", "Instrument", "Sizes".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // Performs an undoable command under a name; the sink owns the command from then on.
    using CommandSink = std::function<void(MCommand* command, const char* undoName)>;
    // Every field from the staff's track, a record it lacks as that record's defaults; the
    // names stay empty where the track has none.
    void loadFromStaff(const StaffAttributeAccess& staff);
    // Writes every part to the staff's track, in the order voicing, key and clef, quantize,
    // drums, size, instrument, long name, short name (an empty name as ""), each one
    // command under "Staff Settings". 0.
    int32_t applyToStaff(const StaffAttributeAccess& staff, const CommandSink& perform) const;

    // Every field of the other, the upper and lower keys kept and moved by the change of
    // the instrument's transposition. 1.
    int32_t assignTransposed(const VoiceData& other);

    // The settings store's default record and preset list, made on the first start.
    static bool prepareDefaults();
    // Lets the settings file hold the default record and the preset list, and preset files
    // hold staff settings.
    static void allowStoredClasses();

    StaffQuantizeAttrib quantize;
    StaffKeyClefAttrib keyClef;
    Polyphonic polyphonic;
    StaffDrumAttrib drum;
    StaffInstrumentAttrib instrument;
    StaffSizeAttrib size;
    CmStr longName;
    CmStr shortName;
};

// A named staff setting: shares its settings with whoever made it.
class VoiceDataPreset : public CmObject {
    LUMETRA_DECLARE_CLASS(VoiceDataPreset, CmObject)
public:
    VoiceDataPreset() = default;
    // The settings are retained.
    VoiceDataPreset(VoiceData* data, const char* presetName);
    VoiceDataPreset(const VoiceDataPreset& other);
    VoiceDataPreset& operator=(const VoiceDataPreset&) = delete;
    ~VoiceDataPreset() override;
    CmObject* clone() const override { return new VoiceDataPreset(*this); }

    // The settings as an object record, then the name; reading takes only a "VoiceData".
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    VoiceData* getSettings() const { return settings_; }
    CmStr name;

private:
    VoiceData* settings_ = nullptr;
};

void registerVoiceDataClasses();

} // namespace lumetra
