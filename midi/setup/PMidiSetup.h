#pragma once
// The program-wide MIDI options: thru, resets, note length correction, legato overlap,
// event splitting, record options, chasing, the record and thru filter and the chase
// filter, the current quantize, the quantize panel's parameters, the defaults of the MIDI
// editors' settings, the colour schemes of MIDI events and the controllers offered in
// controller menus. The player, the MIDI tracks, recording and the editors read it.

#include "foundation/containers/CmBitSet.h"
#include "foundation/object/CmObject.h"
#include "foundation/presets/FPresetPointer.h"
#include "midi/setup/PMidiFilterSetup.h"

#include <array>
#include <cstdint>
#include <vector>

namespace lumetra {

class MMidiQuantize;
class PLengthSnapValue;
class PMidiEditSettings;
class UColorSet;
class UIntValue;
class UStringListValue;
class UValue;

class PMidiSetup : public CmObject {
    LUMETRA_DECLARE_CLASS(PMidiSetup, CmObject)
public:
    // Bits of `states`.
    static constexpr int32_t kThruActive = 0x1;
    static constexpr int32_t kResetOnRecordEnd = 0x2;
    static constexpr int32_t kResetOnPartEnd = 0x4;
    static constexpr int32_t kResetOnStop = 0x8;
    static constexpr int32_t kNoteOnPriority = 0x10;
    static constexpr int32_t kSplitEvents = 0x40;
    static constexpr int32_t kSnapRecordToBars = 0x80;
    static constexpr int32_t kAutoQuantize = 0x100;
    static constexpr int32_t kSoloRecordInEditors = 0x800;
    static constexpr int32_t kChaseInCycle = 0x1000;
    static constexpr int32_t kDefaultStates = 0x883;
    // Bits of `editFlags`.
    static constexpr int32_t kEditSnap = 0x2;

    // Option tags of the preference entries.
    enum OptionTag : int32_t {
        kTagThru = 1000,
        kTagResetOnRecordEnd = 1001,
        kTagResetOnPartEnd = 1002,
        kTagResetOnStop = 1003,
        kTagNoteOnPriority = 1004,
        kTagSnapRecordToBars = 1005,
        kTagLengthCorrection = 1006,
        kTagPlayParameterDelay = 1007,
        kTagLegatoOverlap = 1008,
        kTagSplitEvents = 1009,
        kTagSoloRecordInEditors = 1010,
        kTagRecordCatchRange = 1011,
        kTagChaseInCycle = 1012,
    };

    // Colour scheme kinds.
    enum ColorScheme : int32_t { kScoreColors = 0, kChannelColors = 1, kPitchColors = 2, kVelocityColors = 3 };

    static constexpr int32_t kArchiveVersion = 7;

    PMidiSetup();
    PMidiSetup(const PMidiSetup&) = delete;
    PMidiSetup& operator=(const PMidiSetup&) = delete;
    ~PMidiSetup() override;

    // The program's setup, made on first use (the start-up hook makes it early).
    static PMidiSetup& get();
    // The program's end: the setup leaves the MIDI menu and the settings, and goes.
    static void destroy();
    // A fresh setup in place of the program's (tests).
    static void resetForTesting();

    int32_t getStates() const { return states_; }
    bool hasState(int32_t bit) const { return (states_ & bit) != 0; }
    void setState(int32_t bit, bool on);
    int32_t getEditFlags() const { return editFlags_; }
    void setEditFlags(int32_t flags) { editFlags_ = flags; }

    int32_t getLengthCorrection() const { return lengthCorrection_; }
    int32_t getPlayParameterDelay() const { return playParameterDelay_; }
    int32_t getLegatoOverlap() const { return legatoOverlap_; }
    int32_t getQuantizeSwing() const { return quantizeSwing_; }
    int32_t getNonQuantize() const { return nonQuantize_; }
    void setNonQuantize(int32_t ticks);
    int32_t getRandomQuantize() const { return randomQuantize_; }
    void setRandomQuantize(int32_t ticks);
    int32_t getRecordCatchRange() const { return recordCatchRange_; }
    float getIterativeStrength() const { return iterativeStrength_; }
    void setIterativeStrength(float strength);

    // The option of a tag as an integer (0 or 1 for the on/off ones); false for an unknown
    // tag. Setting keeps a numeric option in its range.
    bool getOption(int32_t tag, int32_t& value) const;
    bool setOption(int32_t tag, int32_t value);

    PMidiFilterSetup& getFilters() { return filters_; }
    PMidiChaseFilterSetup& getChaseFilters() { return chaseFilters_; }
    bool isChaseFiltered(uint8_t status) const { return chaseFilters_.isFiltered(status); }

    // The current quantize; a 1/16 straight grid quantize is made when there is none.
    MMidiQuantize* getQuantize();
    FPresetPointer& getQuantizePointer() { return quantize_; }
    // A copy of the quantize becomes the current one for every holder of the current
    // quantize; their owners other than the setup are told.
    void makeCurrentQuantize(const MMidiQuantize& quantize);

    UValue* getAutoQuantizeValue() const { return autoQuantize_; }
    // The defaults of the MIDI editors' settings (a record of the same shape as a window's).
    PMidiEditSettings& getEditorDefaults() const { return *editorDefaults_; }
    UValue* getPitchFilterValue() const;
    UValue* getOnVelocityFilterValue() const;
    UValue* getOffVelocityFilterValue() const;
    UValue* getMoveInsertValue() const;
    UIntValue* getInsertVelocityValue() const;
    PLengthSnapValue* getLengthSnapValue() const;
    UValue* getEditFeedbackValue() const;
    UStringListValue* getColorModeValue() const;

    CmBitSet& getControllerSet() { return controllers_; }
    // Listeners are not counted; they remove themselves before they go.
    void addControllerListener(CmObject* listener);
    void removeControllerListener(CmObject* listener);
    // "ControllersSetup Changed" to every listener but the sender.
    void controllersChanged(CmObject* sender);

    // 1 channel, 2 pitch, 3 velocity colours; none for any other kind.
    UColorSet* getColorScheme(int32_t kind) const;
    UColorSet* getColorSet(int32_t kind) const { return getColorScheme(kind); }
    // (Re)fills the scheme of the kind with its built-in colours, made when missing; the
    // score colours (kind 0) are built only on demand.
    void buildColorScheme(int32_t kind);

    // Openers that the quantize panel and the drum map layer install; none does nothing.
    using QuantizePanelOpener = void (*)(MMidiQuantize* quantize);
    using DrumMapSetupOpener = void (*)(CmObject* project);
    static void setQuantizePanelOpener(QuantizePanelOpener opener);
    static void setDrumMapSetupOpener(DrumMapSetupOpener opener);
    // "Logical Editor": the logical editor's window layer installs it.
    using LogicalEditorOpener = void (*)();
    static void setLogicalEditorOpener(LogicalEditorOpener opener);
    // "Input Transformer": 1 (opened when executing) for the project's first selected MIDI
    // track, -1 without one.
    using InputTransformerOpener = int32_t (*)(CmObject* project, bool execute);
    static void setInputTransformerOpener(InputTransformerOpener opener);
    // The quantize panel for the quantize, or the current one for none.
    static void openQuantizePanel(MMidiQuantize* quantize);

    // The key-command table "MIDI Quantize", registered with the command manager.
    static void registerKeyCommands();
    // The eleven option entries and the two filter pages, in the folders "MIDI" and
    // "MIDI" / "Function Parameters"; nothing without a preference manager.
    void addPreferences();
    // The preference entries' handler: direction 0 fills the value from the option of its
    // tag, any other takes the value over.
    static void optionHandler(UValue* value, int32_t direction);

    // The auto-quantize value changed.
    void update(CmObject* sender, int32_t hint) override;
    // Actions of the categories "MIDI" and "MIDI Quantize" (perform 2000, query 2001).
    bool handleMessage(FMessage* message) override;
    bool write(FArchive& archive) override;
    // Stops at the first part the stored version lacks; a damaged archive changes nothing.
    bool read(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    // Only the names present; the auto-quantize value follows the states afterwards.
    bool loadAttributes(FAttributes& attributes) override;

private:
    void applyAutoQuantizeFromStates();
    // The editor defaults in their stored order.
    std::array<UValue*, 7> editorValues() const;
    // The answer to an action; 0 when it is not the setup's.
    int32_t performAction(const char* category, const char* name, bool execute);
    int32_t performQuantizeCommand(const char* name, bool execute);
    void setQuantizeGrid(int32_t number);
    void toggleQuantizeType(bool triplet);
    void selectNeighbourQuantize(int32_t step);

    int32_t lengthCorrection_ = -2;
    int32_t playParameterDelay_ = -10;
    int32_t legatoOverlap_ = 0;
    int32_t quantizeSwing_ = 0;
    int32_t nonQuantize_ = 0;
    int32_t randomQuantize_ = 0;
    int32_t recordCatchRange_ = 100;
    float iterativeStrength_ = 0.6f;
    int32_t states_ = kDefaultStates;
    int32_t editFlags_ = kEditSnap;
    PMidiFilterSetup filters_;
    PMidiChaseFilterSetup chaseFilters_;
    FPresetPointer quantize_;
    UValue* autoQuantize_;
    PMidiEditSettings* editorDefaults_;
    CmBitSet controllers_;
    std::vector<CmObject*> controllerListeners_;
    UColorSet* schemes_[4] = {};
};

void registerMidiSetupClasses();

} // namespace lumetra
