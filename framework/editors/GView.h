#pragma once
// The base of the framework's views over a model: a view with the viewer flags that say
// how it places what it shows. The browsers and viewers build on it.

#include <cstdint>

#include "ui/windows/UView.h"

namespace lumetra {

class GView : public UView {
    LUMETRA_DECLARE_CLASS(GView, UView)
public:
    // Objects are placed vertically too (a drop keeps the grab offset in y).
    static constexpr uint32_t kPlacesVertically = 0x2;

    GView() = default;
    GView(const URect& frame, const char* name) : UView(frame, name) {}

    uint32_t getViewerFlags() const { return viewerFlags_; }
    void setViewerFlags(uint32_t flags) { viewerFlags_ = flags; }

private:
    uint32_t viewerFlags_ = 0;
};

} // namespace lumetra
