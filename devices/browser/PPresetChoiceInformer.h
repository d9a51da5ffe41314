#pragma once
// The informer of the preset browser panel: the presets of one device (or of every preset
// target of a track) with a text filter shared by every open panel. Clicking a preset
// applies it; browsing with the keys auditions the selected preset after a short pause
// since the last user event, and opens a selected bank after a longer one.

#include <cstdint>

#include "devices/browser/PPresetInformerBase.h"
#include "foundation/text/CmStr.h"

namespace lumetra {

class FMessage;
class UStringValue;
class UPoint;

// The filter text every preset browser shares.
class PPresetFilter {
public:
    static PPresetFilter& instance();
    const CmStr& getText() const { return text_; }
    void setText(const char* text) { text_ = text ? text : ""; }
    // Tests start from an empty filter.
    void reset() { text_ = ""; }

private:
    CmStr text_;
};

// Substring search ignoring letter case, whatever the global case switch says.
bool containsIgnoringCase(const char* text, const char* part);

class PPresetChoiceInformer : public PPresetInformerBase {
    LUMETRA_DECLARE_CLASS(PPresetChoiceInformer, PPresetInformerBase)
public:
    // Pauses since the last user event before the idle step auditions a preset and before
    // it opens a bank.
    static constexpr int32_t kAuditionPauseMs = 100;
    static constexpr int32_t kExpandPauseMs = 600;
    // The entry-click flag of a double click.
    static constexpr int32_t kDoubleClick = 0x1;

    PPresetChoiceInformer();
    // Makes its own tree over the root; the device may be null when the root is a track.
    PPresetChoiceInformer(CmObject* root, PDeviceNode* device);
    PPresetChoiceInformer(const PPresetChoiceInformer&) = delete;
    PPresetChoiceInformer& operator=(const PPresetChoiceInformer&) = delete;
    ~PPresetChoiceInformer() override;

    PDeviceNode* getDevice() const { return device_; }

    bool hasChildren(CmObject* object) override;
    bool getChildren(CmObject* object, CmContainer& list, int32_t& outFlags) override;
    bool getEntryIcon(GTreeEntry* entry, bool shownOpen, CmObject*& icon) override;
    bool canRemove(CmObject*, bool) override { return false; }
    // The viewers' clicks on a row (click kind 1: a double click) are entry clicks.
    bool onCellClick(GTreeEntry* entry, const URect& cell, int32_t column, UView* viewer, int32_t clickKind) override;
    void selectionChanged(UView* viewer) override;
    bool handleMessage(FMessage* message) override;
    void update(CmObject* sender, int32_t hint) override;
    PDeviceNode* getDeviceForEntry(GTreeEntry* entry) override;

    // 1 expands, -1 leaves it to the tree.
    int32_t canExpand(CmObject* object, bool expanding);
    bool allowsRemoval(CmObject*) { return false; }
    // Answers whether the click was handled.
    bool entryClicked(GTreeEntry* entry, const UPoint& where, int32_t flags, UView* viewer);
    void setFilter(const char* text);
    // Follows the panel's filter field (not counted; left again when either goes).
    void followFilterField(UStringValue* field);
    void selectCurrent();
    // The idle step with the time since the last user event.
    void idleStep(int64_t quietMs);
    bool isIdlePending() const { return pending_; }

private:
    void collectMatchingBanks(PPresetBank* bank, const char* filter, CmContainer& list);
    static bool bankMatches(PPresetBank* bank, const char* filter);
    static bool hasMatchingPreset(PPresetBank* bank, const char* filter);
    static bool nameAboveMatches(PPresetBank* bank, const char* filter);
    GTreeEntry* findActive(GTreeEntry* entry);
    void redrawViews(bool resize);
    void closePanel(UView* viewer);

    PDeviceNode* device_ = nullptr; // not counted
    UStringValue* filterField_ = nullptr; // not counted; this is its dependent
    bool pending_ = false;
    bool idleRegistered_ = false;
};

void registerPresetChoiceInformerClasses();

} // namespace lumetra
