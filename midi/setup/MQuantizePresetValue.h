#pragma once
// The choice among the quantize presets that menus and the quantize panel show: choosing a
// preset makes a copy of it the bound quantize for everything that holds that quantize
// (the MIDI setup's current quantize unless another is given). With the setup entries
// shown, a separator and "Setup..." follow the presets; choosing either opens the
// quantize panel for the bound quantize.
//
// Main thread only.

#include "framework/presets/UPresetListValue.h"

#include <cstdint>

namespace lumetra {

class MMidiQuantize;

class MQuantizePresetValue : public UPresetListValue {
    LUMETRA_DECLARE_CLASS(MQuantizePresetValue, UPresetListValue)
public:
    static constexpr const char* kSeparatorText = "~-~";
    static constexpr const char* kSetupText = "Setup...";

    // Over the setup's current quantize, with the setup entries (the class factory).
    MQuantizePresetValue();
    // Over the quantize (the setup's current one for null).
    MQuantizePresetValue(MMidiQuantize* quantize, bool showSetup);
    // A new value; the caller owns its reference.
    static MQuantizePresetValue* make(MMidiQuantize* quantize, bool showSetup);

    // The quantize the value is bound to (it follows when a preset replaces it).
    MMidiQuantize* getQuantize() const;
    bool showsSetup() const { return showSetup_; }
    int32_t getPresetCount() const;
    int32_t getSeparatorIndex() const { return showSetup_ ? getPresetCount() : -1; }
    int32_t getSetupIndex() const { return showSetup_ ? getPresetCount() + 1 : -1; }

    // The last preset, or two further with the setup entries.
    int32_t getMax() const override;
    // A preset is applied to the bound quantize; an index past the presets opens the
    // quantize panel and leaves the value as it was. While the value is being edited (or
    // muted) a new index is only stored.
    void setValue(int32_t value) override;
    void getString(CmStr& text) const override;
    void getStringForValue(int32_t value, CmStr& text) override;
    // The bound quantize changed: the value selects the preset equal to it and announces
    // the change in any case, since the text of "no preset" is the quantize's own name.
    void update(CmObject* sender, int32_t hint) override;
    // The presets by their texts, the chosen one checked, then with the setup entries a
    // separator and "Setup..."; each item selects its index through the value.
    UMenu* createMenu() override;

    // The text of an index: the preset's name (its generated name when it has none),
    // "~-~", "Setup...", or for none (-1) the bound quantize's generated name.
    void textFor(int32_t index, CmStr& text) const;

private:
    bool showSetup_ = true;
};

void registerQuantizePresetValueClasses();

} // namespace lumetra
