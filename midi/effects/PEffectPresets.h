#pragma once
// The "Preset" object of an effect (a built-in one or a MIDI module's wrapper): the value
// that lists the effect's presets in its window and stores and recalls them. The value and
// its control live in a UI library, which installs their makers; the effects' core makes the
// value once, on first request, and keeps it. Without installed makers an effect has no
// preset object.

#include "foundation/object/FShared.h"

namespace lumetra {

class FMemoryStream;
class PMidiEffectBase;
class UIElement;
class UValue;
class UView;

// What an effect's presets hold: its block in a little-endian memory stream.
class PPresetDataSource {
public:
    // A new stream the caller owns.
    virtual FMemoryStream* createPresetData() const = 0;
    // False for anything but a memory stream.
    virtual bool applyPresetData(CmObject* object) = 0;

protected:
    ~PPresetDataSource() = default;
};

// The effect as the preset value reaches it. Counted: the value holds it beyond the effect,
// whose end leaves it without a source (storing and recalling then do nothing).
class PPresetSourceLink final : public FShared {
public:
    explicit PPresetSourceLink(PPresetDataSource* source) : source_(source) {}
    PPresetSourceLink(const PPresetSourceLink&) = delete;
    PPresetSourceLink& operator=(const PPresetSourceLink&) = delete;
    PPresetDataSource* getSource() const { return source_; }
    void drop() { source_ = nullptr; }

private:
    PPresetDataSource* source_;
};

// A new preset value (one reference for the caller) over the preset pool's file-backed list
// of that name, whose presets the link's source makes and takes.
using PEffectPresetMaker = UValue* (*)(PMidiEffectBase& owner, const char* listName, PPresetSourceLink* link);
// The preset control of a skin element named "Preset" over the value (one reference for the
// caller); none for another element.
using PEffectPresetViewMaker = UView* (*)(UValue* preset, UIElement* element);
void setEffectPresetMakers(PEffectPresetMaker maker, PEffectPresetViewMaker viewMaker);

// An effect's preset object. Not copied: a copy of the effect makes its own on first use.
class PEffectPreset {
public:
    PEffectPreset(PMidiEffectBase& owner, const char* listName, PPresetDataSource& source);
    PEffectPreset(const PEffectPreset&) = delete;
    PEffectPreset& operator=(const PEffectPreset&) = delete;
    ~PEffectPreset();

    // "Preset": the preset value, made on the first request; none for another name or
    // without an installed maker. Not retained for the caller.
    CmObject* find(const char* name);
    // The window's preset control for the skin element "Preset"; none for another element.
    UView* makeView(UIElement* element);

private:
    PMidiEffectBase& owner_;
    const char* listName_;
    PPresetSourceLink* link_;
    UValue* value_ = nullptr;
};

} // namespace lumetra
