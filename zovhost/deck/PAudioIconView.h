#pragma once
// The small view that stands for the audio device in device panels: the icon view's raised
// bevel with the word "Audio" over it. Panels make it by its class name only.

#include "ui/controls/UIconView.h"

namespace lumetra {

class PAudioIconView : public UIconView {
    LUMETRA_DECLARE_CLASS(PAudioIconView, UIconView)
public:
    PAudioIconView() = default;
    PAudioIconView(const URect& frame, const char* name) : UIconView(frame, name) {}

    void draw(const URect& area) override;
};

void registerAudioIconViewClasses();

} // namespace lumetra
