#pragma once
// "Quantize Setup": the floating panel that edits one grid quantize (grid, type, swing,
// magnetic area, tuplet) and the MIDI setup's non-quantize range, random range and
// iterative strength, shows the grid over one 4/4 bar and offers the quantize presets.
// On the setup's own quantize it also quantizes: "Apply" at once, "Auto" after every
// change that moves the grid.
//
// Main thread only.

#include "foundation/presets/FPresetPointer.h"
#include "midi/setup/MQuantizePresetValue.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UWindowFactory.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class MMidiQuantize;
class MQuantizeGridValue;
class UPresetView;

// "Straight", "Triplet", "Dotted" (the grid quantize's type).
class MQuantizeTypeValue : public UStringListValue {
public:
    static inline constinit FTypeNames typeNames{"MQuantizeTypeValue", &UStringListValue::typeNames};
    static const FClass* classRecord() { return typeNames.classInfo(); }
    const FClass* getClassInfo() const override { return typeNames.classInfo(); }
    const char* getClassName() const override { return typeNames.name; }
    bool isTypeOf(const char* name) const override { return typeNames.isTypeOf(name); }
    bool isA(const char* name) const override { return typeNames.isTypeOf(name) || UStringListValue::isA(name); }

    MQuantizeTypeValue();
};

// A tuplet of 1..127 notes; below 2 it reads "Off". A text that does not start with a digit
// means none.
class MTupletValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(MTupletValue, UIntValue)
public:
    static constexpr int32_t kMin = 1, kMax = 127;

    MTupletValue();
    CmObject* clone() const override { return new MTupletValue(*this); }
    void getString(CmStr& text) const override;
    void getStringForValue(int32_t value, CmStr& text) override;
    void setString(const char* text) override;

protected:
    MTupletValue(const MTupletValue&) = default;
};

// The quantize presets over the panel's quantize, without the setup entries: storing one
// proposes the quantize's own name.
class MQuantDlgPresetValue : public MQuantizePresetValue, private UPresetNamer {
    LUMETRA_DECLARE_CLASS(MQuantDlgPresetValue, MQuantizePresetValue)
public:
    // Over the setup's quantize (the class factory).
    MQuantDlgPresetValue();
    explicit MQuantDlgPresetValue(MMidiQuantize* quantize);

private:
    bool makeName(FShared* live, CmStr& name) override;
};

// The grid of a quantize over one 4/4 bar: the sixteenths and beats, the magnetic areas,
// the non-quantize ranges (red) and the grid lines (light blue).
class PQuantizeDisplay : public UView {
    LUMETRA_DECLARE_CLASS(PQuantizeDisplay, UView)
public:
    static constexpr int32_t kBarTicks = 1920;
    // A pattern's positions may repeat without end: the grid stops at this many.
    static constexpr int32_t kMaxPositions = 1920;
    static constexpr uint32_t kNonQuantizeColor = 0xC61C68;
    static constexpr int32_t kInset = 2;

    PQuantizeDisplay() = default;
    PQuantizeDisplay(const URect& frame, MMidiQuantize* quantize);
    ~PQuantizeDisplay() override;
    CmObject* clone() const override { return nullptr; }

    MMidiQuantize* getQuantize() const;
    void setQuantize(MMidiQuantize* quantize);

    void draw(const URect& area) override;
    bool drawBackground(const URect& area) override;
    void updateBounds() override;

    // The quantize's grid positions within the bar (0 to 1920 ticks), as drawn: in order,
    // ending where a position does not advance.
    static std::vector<double> barPositions(const MMidiQuantize& quantize);

private:
    FPresetPointer quantize_;
};

class PMidiQuantizePanel : public UPanel {
    LUMETRA_DECLARE_CLASS(PMidiQuantizePanel, UPanel)
public:
    static constexpr uint32_t kStyle = 0x420D2;
    static constexpr int32_t kGridTag = 30000, kTypeTag = 30001, kSwingTag = 30002, kMagneticTag = 30003,
                             kTupletTag = 30004, kApplyTag = 30005, kAutoTag = 30006, kNonQuantizeTag = 30007,
                             kRandomTag = 30008, kStrengthTag = 30009;

    PMidiQuantizePanel() = default;
    // Null edits the MIDI setup's quantize; only then can the panel quantize.
    explicit PMidiQuantizePanel(MMidiQuantize* quantize);
    ~PMidiQuantizePanel() override;
    CmObject* clone() const override { return nullptr; }

    MMidiQuantize* getQuantize() const;
    bool editsSetupQuantize() const { return autoValue_ != nullptr; }

    using UPanel::update;
    void update(CmObject* sender, int32_t hint) override;

    // The first open panel, whatever it edits; null.
    static PMidiQuantizePanel* findOpen();
    // The panel for the quantize (null: the setup's): the first open panel to the front when
    // it edits that very quantize, else a new one shown.
    static PMidiQuantizePanel* open(MMidiQuantize* quantize);

    UValue* getGridValue() const { return gridValue_; }
    UValue* getTypeValue() const { return typeValue_; }
    UValue* getSwingValue() const { return swingValue_; }
    UValue* getMagneticValue() const { return magneticValue_; }
    UValue* getTupletValue() const { return tupletValue_; }
    UValue* getNonQuantizeValue() const { return nonQuantizeValue_; }
    UValue* getRandomValue() const { return randomValue_; }
    UValue* getStrengthValue() const { return strengthValue_; }
    UValue* getAutoValue() const { return autoValue_; }
    UView* getApplyButton() const { return apply_; }
    PQuantizeDisplay* getDisplay() const { return display_; }
    UPresetView* getPresetView() const { return presets_; }

    // Runs the command of the category "MIDI"; tests replace it to see what the panel asks.
    using CommandRunner = void (*)(const char* name);
    static void setCommandRunner(CommandRunner runner);

private:
    void build();
    void refresh();
    void settingsChanged();
    void storeSetting(int32_t tag, UValue* value);
    template <class Value>
    Value* own(Value* value, int32_t tag);

    UValue* gridValue_ = nullptr;
    UValue* typeValue_ = nullptr;
    UValue* swingValue_ = nullptr;
    UValue* magneticValue_ = nullptr;
    UValue* tupletValue_ = nullptr;
    PQuantizeDisplay* display_ = nullptr;
    FPresetPointer settings_;
    UValue* autoValue_ = nullptr;
    UValue* nonQuantizeValue_ = nullptr;
    UValue* randomValue_ = nullptr;
    UValue* strengthValue_ = nullptr;
    UView* apply_ = nullptr;
    UPresetView* presets_ = nullptr;
    std::vector<UValue*> owned_;
};

// The windows of the identifier "PMidiQuantizePanel": any open panel, else a new one on the
// setup's quantize.
class PMidiQuantizePanelFactory : public UWindowFactory {
    LUMETRA_DECLARE_CLASS(PMidiQuantizePanelFactory, UWindowFactory)
public:
    static constexpr const char* kFactoryId = "PMidiQuantizePanel";
    CmObject* clone() const override { return nullptr; }
    const char* getFactoryId() const override { return kFactoryId; }
    bool isFactoryOf(UWindow* window) const override;
    bool acceptsWindow(UWindow* window, CmObject* context) const override;
    UWindow* createWindow(CmObject* context) override;
};

// The classes, then installQuantizePanel.
void registerMidiQuantizePanel();
// The factory in the window manager's list (a manager made anew learns it again) and the
// MIDI setup's panel opener.
void installQuantizePanel();

} // namespace lumetra
