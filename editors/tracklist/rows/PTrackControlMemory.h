#pragma once
// The small view under the project window's rows' vertical scroll bar, above the track
// height slider: a down-arrow button at its right end that opens the track zoom menu of
// the track list it belongs to (the rows zoomed to a number of rows or a number of tracks,
// and the height snapping switch).

#include "ui/windows/UView.h"

#include <cstdint>

namespace lumetra {

class PTrackList;
class UMenu;
class UUpDownBox;
class UValue;

class PTrackControlMemory : public UView {
    LUMETRA_DECLARE_CLASS(PTrackControlMemory, UView)
public:
    static constexpr uint32_t kButtonStyle = 0x8; // one down arrow
    // The menu's items: the zoom commands' tags in the order of their names, then the
    // snapping switch.
    static constexpr int32_t kFirstZoomTag = 1234;
    static constexpr int32_t kLastZoomTag = 1242;
    static constexpr int32_t kSnapTag = 1243;

    PTrackControlMemory() : PTrackControlMemory(URect(), nullptr) {}
    // The list is not retained: it lives as long as the project's root.
    PTrackControlMemory(const URect& frame, PTrackList* list);
    ~PTrackControlMemory() override;
    CmObject* clone() const override { return nullptr; }

    PTrackList* getTrackList() const { return list_; }
    UUpDownBox* getButton() const { return button_; }
    // The button's frame: a square at the bottom of the view, as wide as the view (no
    // higher than the view).
    static URect buttonFrame(int32_t width, int32_t height);

    // The zoom menu (the caller releases it): the row zooms first while the list snaps
    // heights, the track-count zooms first while it does not; then "Snap Track Heights",
    // checked while it snaps.
    UMenu* createMenu() const;
    // The untranslated name of a zoom tag's command; none for another tag.
    static const char* zoomCommandName(int32_t tag);

    using UView::update;
    // A press of the button pops the menu up at the view's lower left corner.
    void update(CmObject* sender, int32_t hint) override;
    // A chosen item (1002, "Tag"): a zoom tag runs the "Zoom" command of its name, the
    // snap tag switches the list's snapping; every message is taken.
    bool handleMessage(FMessage* message) override;
    void draw(const URect& area) override;

private:
    PTrackList* list_;
    UValue* buttonValue_ = nullptr; // owned
    UUpDownBox* button_ = nullptr;  // a child
};

void registerTrackControlMemoryClasses();

} // namespace lumetra
