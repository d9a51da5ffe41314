#pragma once
// The value through which every preset control works: its integer is the flat number of
// the selected preset in a preset tree (UPresetMenu gives the numbering), its text the
// preset's name. Selecting a preset applies it to the live settings object; the value
// stores the live settings as a new preset, removes and renames presets, asking for names
// and confirmations through the dialog services.
//
// Kinds: 0, presets hold objects that replace the live object (through its preset
// pointers, so every holder gets the new one); 1, presets hold attribute snapshots that
// the live object loads; 2, a preset handler makes and applies the presets.
//
// Main thread only.

#include "foundation/presets/FPresetPointer.h"
#include "ui/controls/UValue.h"

#include <cstdint>

namespace lumetra {

class FPresetList;
class UMenu;

class UPresetHandler {
public:
    virtual ~UPresetHandler() = default;
    // A new object (the caller owns its reference), or null.
    virtual FShared* createPreset(CmObject* target) = 0;
    virtual void applyPreset(CmObject* target, FShared* object) = 0;
};

class UPresetNamer {
public:
    virtual ~UPresetNamer() = default;
    // The name of a new preset for the live object; false cancels storing.
    virtual bool makeName(FShared* live, CmStr& name) = 0;
};

class UPresetListValue : public UValue {
    LUMETRA_DECLARE_CLASS(UPresetListValue, UValue)
public:
    static constexpr int16_t kKindObjects = 0;
    static constexpr int16_t kKindAttributes = 1;
    static constexpr int16_t kKindHandler = 2;
    // Names this long or longer are refused.
    static constexpr int32_t kNameLimit = 256;
    // What checkName answers besides an index.
    static constexpr int32_t kNameFree = -1;
    static constexpr int32_t kNameCancel = -2;
    static constexpr int32_t kNameAskAgain = -3;

    // Acquires the root. With a live object the value points at it and selects the
    // stored preset equal to it, applying nothing.
    UPresetListValue(FShared* live, FPresetList* root, int16_t kind);
    // Kind 2: the handler makes and applies presets for the target (neither is owned).
    UPresetListValue(CmObject* target, FPresetList* root, UPresetHandler* handler);
    ~UPresetListValue() override;

    // Limited to getMin..getMax; a new number is stored, applied and announced, the same
    // number applied again. While muted, only stored.
    void setValue(int32_t value) override;
    int32_t getValue() const override { return value_; }
    // -1; 0 while muted.
    int32_t getMin() const override;
    // The presets of the tree (of the root alone when it has no sub-lists) minus 1.
    int32_t getMax() const override;
    // "-" for none; else the preset's name ("Preset %d" when it has none), after its
    // sub-list's name and " - " when it lies in a sub-list.
    void getString(CmStr& text) const override;
    // Renames the selected preset through its list.
    void setString(const char* text) override;
    // The live object changed: the value selects the first in-memory preset equal to it
    // (or none), applying nothing.
    void update(CmObject* sender, int32_t hint) override;
    // Message 1002 selects its "Tag"; every message counts as handled.
    bool handleMessage(FMessage* message) override;

    // Stores the live settings as a new preset, asking for its name (or taking the
    // namer's); false when cancelled or when the preset could not be stored.
    virtual bool storePreset();
    // Removes the selected preset (factory presets stay) and selects none; false only when
    // nothing was selected.
    virtual bool removePreset();
    // Renames the selected modifiable preset, asking for the name.
    virtual bool renamePreset();
    virtual bool isPresetModifiable() const;

    // The list and index of the selected preset; false when nothing resolves.
    bool resolveSelection(FPresetList*& list, int32_t& index) const;
    // The flat number of the list's first preset; -1 when it is not in the tree.
    int32_t getListOffset(const FPresetList* list) const;
    // Applies the selected preset; false when nothing resolves or its object is missing
    // (then "Preset is invalid!" is shown and nothing is selected).
    bool applyPreset();
    // kNameAskAgain, kNameCancel, kNameFree, or the index of the preset to overwrite.
    int32_t checkName(FPresetList* list, const char* name, bool allowOverwrite);
    // A new menu of the tree, the value receiving the item messages and its preset checked.
    virtual UMenu* createMenu();

    FPresetList* getRoot() const { return root_; }
    FShared* getLiveObject() const { return live_.getPreset(); }
    int16_t getKind() const { return kind_; }
    void setNamer(UPresetNamer* namer) { namer_ = namer; }

protected:
    // A text lookup for another number leaves the selection as it was.
    QuietState saveQuietState() const override { return {value_, 0}; }
    void restoreQuietState(const QuietState& state) override { value_ = int32_t(state.first); }

private:
    bool isMuted() const { return (getFlags() & kMuted) != 0; }
    bool askName(const char* defaultText, CmStr& name);
    // The preset to store for the destination list: a new reference the caller gives to
    // the list (in-memory lists) or releases (file-based lists); null when there is none.
    FShared* makeStoredObject(const FPresetList* list);
    // Adds the object as the preset of the name; an existing preset r of the list is
    // replaced only once the new one is in. The index added, or -1.
    int32_t addReplacing(FPresetList* list, FShared* object, const char* name, int32_t replaced);

    int32_t value_ = -1;
    int16_t kind_ = kKindObjects;
    FPresetPointer live_;
    CmObject* target_ = nullptr;
    FPresetList* root_ = nullptr;
    UPresetHandler* handler_ = nullptr;
    UPresetNamer* namer_ = nullptr;
};

void registerPresetListValueClasses();

} // namespace lumetra
