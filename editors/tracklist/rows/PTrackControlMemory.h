#pragma once
// The small view under the project window's rows' vertical scroll bar, above the track
// height slider: a down-arrow button at its right end, for the track list it belongs to.
// The button holds its own value; the stored track arrangements it is to recall come
// with the track inspectors.

#include "ui/windows/UView.h"

namespace lumetra {

class PTrackList;
class UUpDownBox;

class PTrackControlMemory : public UView {
    LUMETRA_DECLARE_CLASS(PTrackControlMemory, UView)
public:
    static constexpr uint32_t kButtonStyle = 0x8; // one down arrow
    static constexpr int32_t kButtonWidth = 16;

    PTrackControlMemory() : PTrackControlMemory(URect(), nullptr) {}
    // The list is not retained: it lives as long as the project's root.
    PTrackControlMemory(const URect& frame, PTrackList* list);
    CmObject* clone() const override { return nullptr; }

    PTrackList* getTrackList() const { return list_; }
    UUpDownBox* getButton() const { return button_; }
    // The button's frame: the right end, at most kButtonWidth wide, the view's height.
    static URect buttonFrame(int32_t width, int32_t height);

private:
    PTrackList* list_;
    UUpDownBox* button_ = nullptr; // a child
};

void registerTrackControlMemoryClasses();

} // namespace lumetra
