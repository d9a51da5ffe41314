#include "editors/tracklist/rows/PTrackControlMemory.h"

#include "foundation/object/FClass.h"
#include "ui/controls/UUpDownBox.h"

#include <algorithm>

namespace lumetra {

URect PTrackControlMemory::buttonFrame(int32_t width, int32_t height)
{
    width = std::max(width, 0);
    return URect(width - std::min(width, kButtonWidth), 0, width, std::max(height, 0));
}

PTrackControlMemory::PTrackControlMemory(const URect& frame, PTrackList* list) : UView(frame, nullptr), list_(list)
{
    button_ = new UUpDownBox(buttonFrame(frame.getWidth(), frame.getHeight()), kButtonStyle, nullptr, nullptr);
    // Kept at the right end when the view is resized.
    button_->setSizeMode(int16_t(kAttachRight | kAttachTop | kAttachBottom));
    addChild(button_);
}

void registerTrackControlMemoryClasses()
{
    registerClass<PTrackControlMemory>(UView::classRecord(), &createDefaultInstance<PTrackControlMemory>);
}

} // namespace lumetra
