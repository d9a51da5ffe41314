#pragma once
// The program's look of events: a black frame with a shadow, a name bar of up to 15 pixels
// at the bottom with the lock and shared icons and the name, white sizing handles and the
// skin's colours. Two options change it: transparent events (only a framed name bar) and
// the data of events too low for it drawn under the name.

#include <cstdint>

#include "editors/eventframework/MEventImageScheme.h"

namespace lumetra {

class UValue;

class PLumetraEventImageScheme : public MEventImageScheme {
public:
    static constexpr int32_t kTransparentTag = 123;
    static constexpr int32_t kShowDataTag = 124;
    static constexpr int32_t kNameBarHeight = 15;
    // A data area must be taller than this, or the name bar takes the whole event.
    static constexpr int32_t kMinDataHeight = 10;
    static constexpr int32_t kLightTextBelow = 110;
    static constexpr int32_t kSelectedPen = 21;
    static constexpr uint32_t kRangeObjectDefault = 0xC57C7C;
    static constexpr uint32_t kRangeBackDefault = 0xC17575;
    static constexpr const char* kSection = "Event Image";

    // Sets the program's range colours from the skin.
    PLumetraEventImageScheme();

    bool drawBody(UDrawDevice& port, bool selected, bool muted, URect& rect, const UColor& colour) override;
    // The shadow below and right of the frame.
    void drawBevel(UDrawDevice& port, const URect& rect) override;
    // The name bar with its icons and the name, tinted by the viewer's range selection.
    void drawLabels(UDrawDevice& port, MTimeView* viewer, MEvent* event, MEditContext* context, bool selected,
                    const URect& eventRect, const URect& visibleRect) override;
    // Where the data goes; false when the event is too low for any.
    bool getContentRect(const URect& eventRect, URect& content) override;
    void drawRangeSelection(UDrawDevice& port, MTimeView* viewer, const URect& eventRect, const URect& drawRect,
                            bool muted) override;
    void drawHandle(UDrawDevice& port, const URect& handle, int32_t side, bool muted) override;
    // The skin's "eventBack", else Gray 30.
    bool getDefaultColor(UColor& out) override;

    static bool isTransparent();
    static bool showsDataOnSmall();
    static void setTransparent(bool on);
    static void setShowsDataOnSmall(bool on);
    // The options' callback: a taken value sets its flag and redraws the editors when it
    // changed; a fill request shows the flag.
    static void optionChanged(UValue* value, int32_t direction);
    // Start-up: the two options and the icons; shut-down: the icons go.
    static bool initialize();
    static bool terminate();
};

// The start-up and shut-down hooks "PLumetraEventImageScheme".
void registerLumetraEventImageSchemeHooks();

} // namespace lumetra
