/*
 * Helpers that editor panes share for posting messages, looking up scheme and skin art and copying
 * a plug-in's pixels into a view, plus the link between a pane and the value it watches. Scheme
 * lookups fall back to a default, while bitmap lookups answer null, which callers must test.
 * showSurface keeps its bitmap in the caller's pointer, so that pointer must start as null and be
 * kept from call to call. EditSwitch does nothing in drop or isGoing until attach has given it a
 * value.
 */
#include "zovhost/editors/EditorPaneSupport.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "platform/raster/PixelMap.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/windows/UView.h"
#include "zovhost/plugins/ZovHostSurface.h"

namespace lumetra::editor_support {

void postOnce(CmObject* receiver, const char* message)
{
    FMessenger* messenger = FMessenger::getMessenger();
    // isPosted is asked about the receiver only, so a message with another text is dropped too
    // while one waits.
    if (receiver != nullptr && messenger != nullptr && !messenger->isPosted(receiver))
        messenger->post(receiver, new FMessage(message));
}

int32_t scrollBarWidth()
{
    UScheme* scheme = UScheme::getCurrentScheme();
    return scheme != nullptr ? scheme->getMetric(SchemeMetric::kScrollBarWidth) : 16;
}

UFont schemeFont(int32_t n, int32_t namedColour)
{
    UScheme* scheme = UScheme::getCurrentScheme();
    UFont font = scheme != nullptr ? scheme->getFont(n) : UFont();
    font.setMode(UFont::kTransparent);
    font.setColor(UColor(int(namedColour)));
    return font;
}

UBitmap* currentSkinBitmap(const char* name)
{
    UIDescription* description = UIWizard::instance().getDescription();
    return description != nullptr ? description->findBitmap(name, false) : nullptr;
}

UBitmap* drawable(UBitmap* bitmap) { return bitmap != nullptr && bitmap->getPixels() != nullptr ? bitmap : nullptr; }

void showSurface(UView& view, const ZovHostSurface& surface, UBitmap*& shown, const URect& area)
{
    const int32_t width = surface.getWidth(), height = surface.getHeight();
    if (width <= 0 || height <= 0)
        return;
    if (shown == nullptr || shown->getWidth() != width || shown->getHeight() != height) {
        if (shown != nullptr)
            shown->release();
        shown = new UBitmap(UPoint(width, height));
    }
    raster::PixelMap* map = shown->getPixels();
    URect r = area;
    // Clipping keeps the read and the write below in range: an area from -5 to 20 on a surface 10
    // wide becomes 0 to 10.
    r.intersect(URect(0, 0, width, height));
    if (map == nullptr || r.isEmpty())
        return;
    const std::vector<uint8_t>& pixels = surface.getPixels();
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            // Rows are packed without padding at four bytes a pixel, and the fourth byte is not
            // read. With width 100, the pixel at x 3, y 2 starts at byte (2 * 100 + 3) * 4 = 812.
            const uint8_t* p = pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
            map->setColor(x, y, raster::Rgb::from8(p[0], p[1], p[2]));
        }
    UPoint offset;
    if (UDrawDevice* device = view.getDrawDevice(offset)) {
        URect to = r;
        to.offset(offset.x, offset.y);
        device->drawBitmap(shown, r, to, 0);
        device->release();
    }
}

void releaseBitmaps(UBitmap** bitmaps, int count)
{
    for (int i = 0; i < count; ++i)
        if (bitmaps[i] != nullptr) {
            bitmaps[i]->release();
            bitmaps[i] = nullptr;
        }
}

void EditSwitch::attach(CmObject* pane, UValue* value)
{
    value_ = value;
    if (value_ != nullptr)
        value_->addDependent(pane);
}

void EditSwitch::drop(CmObject* pane)
{
    if (value_ == nullptr)
        return;
    value_->removeDependent(pane);
    value_ = nullptr;
}

bool EditSwitch::isGoing(CmObject* pane, CmObject* sender, int32_t hint)
{
    if (sender == nullptr || sender != value_ || hint != 2)
        return false;
    // The pane is taken off the value while it can still be called, and the pointer is cleared, so
    // a later drop does nothing.
    drop(pane);
    return true;
}

} // namespace lumetra::editor_support
