#pragma once
// The small framed panel "Presets": a preset option menu with the buttons "Store" and
// "Remove", side by side (280 × 52 with the standard metrics) or stacked (100 × 106).
//
// The buttons are made through the scheme's control factory (kind 0, the push button);
// until a push button class registers there, they are plain controls of the same frames,
// and the frame is a plain view named by its title.

#include "ui/windows/UView.h"

#include <cstdint>

namespace lumetra {

class FShared;
class UPresetListValue;
class UPresetOptionMenu;
class UValue;

class UPresetView : public UView {
    LUMETRA_DECLARE_CLASS(UPresetView, UView)
public:
    static constexpr int32_t kStoreTag = 1000;
    static constexpr int32_t kRemoveTag = 1001;

    // A new value of kind 0 over the live object and the pool's in-memory list of the name.
    UPresetView(const URect& rect, FShared* preset, const char* listName, bool horizontal);
    // Over the given value (one more reference).
    UPresetView(const URect& rect, UPresetListValue* value, bool horizontal);

    UPresetOptionMenu* getOptionMenu() const { return optionMenu_; }
    UView* getFrameView() const { return frameView_; }
    UView* getStoreButton() const { return store_; }
    UView* getRemoveButton() const { return remove_; }

    // A button went down: "Store" stores, "Remove" removes; its going up does nothing.
    using UView::update;
    void update(CmObject* sender, int32_t hint) override;

    // The panel's size and its three rects (menu, "Store", "Remove") in the frame, from the
    // scheme's metrics 0, 1 and 3.
    struct Layout {
        int32_t width;
        int32_t height;
        URect menu;
        URect store;
        URect remove;
    };
    static Layout layout(int32_t margin, int32_t buttonHeight, int32_t fieldHeight, bool horizontal);

private:
    void build(const URect& rect, UPresetListValue* value, bool horizontal);
    UView* makeButton(const URect& rect, const char* title, int32_t tag);

    UView* frameView_ = nullptr;
    UPresetOptionMenu* optionMenu_ = nullptr;
    UView* store_ = nullptr;
    UView* remove_ = nullptr;
};

void registerPresetViewClasses();

} // namespace lumetra
