#pragma once
// The zoom presets button in an editor's bottom bar. Its menu zooms to the locators, zooms
// full, zooms to a marker's range, recalls a stored zoom (a preset of the preset pool
// whose one attribute is the editor's zoom in seconds per pixel), stores the current zoom
// as a new preset and opens the dialog that renames and deletes presets. The "Zoom
// Preset N" actions recall preset N.

#include <cstdint>
#include <vector>

#include "framework/presets/UPresetListValue.h"
#include "ui/windows/UView.h"

namespace lumetra {

class FPresetList;
class MMarkerTrackEvent;
class MRoot;
class PTimeEditController;
class UUpDownBox;

// What an editor controller of a project answers: the project's root (the controller of
// the event editors, above this layer, implements it).
class PProjectRootSource {
public:
    virtual MRoot* getRoot() const = 0;

protected:
    ~PProjectRootSource() = default;
};

class PZoomMemory : public UView, public UPresetHandler {
    LUMETRA_DECLARE_CLASS(PZoomMemory, UView)
public:
    static constexpr int32_t kAddTag = 1000;
    static constexpr int32_t kOrganizeTag = 1001;
    static constexpr int32_t kFirstMarkerTag = 1002;
    static constexpr int32_t kButtonTag = 1;
    // The organise dialog's buttons.
    static constexpr int32_t kOkTag = 96547;
    static constexpr int32_t kCancelTag = 96548;
    static constexpr int32_t kRenameTag = 96549;
    static constexpr int32_t kDeleteTag = 96550;

    PZoomMemory() = default;
    PZoomMemory(const URect& frame, PTimeEditController* controller);
    ~PZoomMemory() override;

    UPresetListValue* getPresetValue() const { return presets_; }
    FPresetList* getPresetList() const;
    // The marker track of the controller's project; null without one.
    MMarkerTrackEvent* getMarkers() const;
    // The menu as Algorithms 1 builds it (the caller releases it).
    UMenu* createMenu();
    void showMenu();
    // The organise dialog over the editor's presets; false when cancelled.
    bool organize();

    // The preset source.
    FShared* createPreset(CmObject* target) override;
    void applyPreset(CmObject* target, FShared* object) override;
    // Applies preset data to the controller; false for data of another kind.
    bool apply(FShared* data);

    void draw(const URect& area) override;
    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;

private:
    int32_t answer(FMessage* message);

    UPresetListValue* presets_ = nullptr;
    FPresetList* list_ = nullptr;
    MRoot* root_ = nullptr;
    PTimeEditController* controller_ = nullptr; // not retained
    UValue* buttonValue_ = nullptr;
};

// The organise dialog's work: a copy of the presets that renames and deletes rows, handed
// back to the editor's list only on OK.
class PZoomPresetOrganizer {
public:
    explicit PZoomPresetOrganizer(FPresetList* list);
    ~PZoomPresetOrganizer();
    PZoomPresetOrganizer(const PZoomPresetOrganizer&) = delete;
    PZoomPresetOrganizer& operator=(const PZoomPresetOrganizer&) = delete;

    std::vector<CmStr> names() const;
    bool rename(int32_t row, const char* name);
    // The rows from the last to the first.
    void remove(std::vector<int32_t> rows);
    // The editor's list takes the copy's names and presets.
    void commit();
    FPresetList* getCopy() const { return copy_; }

private:
    FPresetList* list_;
    FPresetList* copy_;
};

void registerZoomMemoryClasses();

} // namespace lumetra
