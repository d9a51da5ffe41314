/*
 * Paints a small framed staff with one clef and one key by drawing a staff's live elements under
 * changed values. The frame, title and five lines go straight to the device in pixels, while the
 * elements pass through drawElement under a score transform that makes a sixth of the line
 * distance one pixel. The elements, the staff's position and one global spacing value are
 * overwritten for this, so a Borrowed object records them before the first change and writes them
 * back when the function ends.
 */
#include "score/draw/KeyClefPreview.h"

#include "score/draw/ScoreDrawing.h"
#include "score/draw/ScoreGraphics.h"
#include "score/draw/ScoreTransform.h"
#include "score/elements/Clef.h"
#include "score/elements/Key.h"
#include "score/model/Voice.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UView.h"

#include <algorithm>

namespace lumetra {

namespace {

constexpr int32_t kTitleBand = 22;
constexpr int32_t kTitleOverhang = 12;
constexpr int32_t kStaffLeft = 10;
constexpr int32_t kStaffTop = 24;
constexpr int32_t kLineGap = 6;
constexpr int32_t kStaffLength = 150;
constexpr int32_t kKeyX = 20;
// The spacing settings' distance between a key's accidentals.
constexpr int32_t kKeyAccToAcc = 17;

template <class T>
T* firstOfKind(Voice& elements, int16_t kind)
{
    // The walk starts behind the header and ends at the list's end mark or a null link. The cast
    // is unchecked, so the kind passed in must belong to T.
    for (El* e = elements.next; e && !e->isListEnd(); e = e->next)
        if (e->getKind() == kind)
            return static_cast<T*>(e);
    return nullptr;
}

// What the preview changes for its drawing, given back when it goes.
class Borrowed {
public:
    // Copies each element's state before clearing its cached-bounds bit, so the saved flags still
    // hold the bit as it was. With the bit cleared, a box cached for the real element is not taken
    // for the preview's.
    Borrowed(Voice& staff, Key* key, Clef* clef)
        : staff_(staff), key_(key), clef_(clef), staffX_(staff.x), staffY_(staff.y),
          gap_(ScSpacingSet::global().distances[kKeyAccToAcc])
    {
        if (key_) {
            keyState_ = {key_->x, key_->key, key_->clef, key_->eventRef, key_->flags, key_->cachedBounds};
            key_->flags &= ~Key::kBoundsCached;
        }
        if (clef_) {
            clefState_ = {clef_->x, clef_->kind, clef_->eventRef, clef_->flags, clef_->cachedBounds};
            clef_->flags &= ~Clef::kBoundsCached;
        }
    }
    // Flags and cached bounds go back together: a restored cached bit must again describe the
    // restored box, not the one measured for the preview.
    ~Borrowed()
    {
        staff_.x = staffX_;
        staff_.y = staffY_;
        ScSpacingSet::global().distances[kKeyAccToAcc] = gap_;
        if (key_) {
            key_->x = keyState_.x;
            key_->key = keyState_.key;
            key_->clef = keyState_.clef;
            key_->eventRef = keyState_.ref;
            key_->flags = keyState_.flags;
            key_->cachedBounds = keyState_.bounds;
        }
        if (clef_) {
            clef_->x = clefState_.x;
            clef_->kind = clefState_.kind;
            clef_->eventRef = clefState_.ref;
            clef_->flags = clefState_.flags;
            clef_->cachedBounds = clefState_.bounds;
        }
    }
    // A copy would write the saved values back a second time.
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;

private:
    // Staff, key and clef are borrowed, not owned, and must outlive this object; key and clef may
    // be null.
    Voice& staff_;
    Key* key_;
    Clef* clef_;
    float staffX_, staffY_;
    int16_t gap_;
    struct {
        float x;
        uint8_t key, clef;
        ScEventRef* ref;
        uint32_t flags;
        ScRect bounds;
    } keyState_{};
    struct {
        float x;
        int16_t kind;
        ScEventRef* ref;
        uint32_t flags;
        ScRect bounds;
    } clefState_{};
};

} // namespace

void drawKeyClefPreview(UDrawDevice& device, const URect& bounds, Voice& elements, int16_t clef, int16_t key,
                        const char* title)
{
    device.setBrushColor(UColor::kWhite);
    device.fillRect(bounds);
    device.setPenColor(UColor::kBlack);
    device.frameRect(bounds);
    if (title && *title) {
        device.setFont(UFont(UFont::kApplicationFont, 10));
        // For bounds 0, 0, 180, 100 the band is 0, 78, 192, 100: it passes the right edge by 12
        // pixels.
        const URect band(bounds.left, bounds.bottom - kTitleBand, bounds.right + kTitleOverhang, bounds.bottom);
        device.drawTextInRect(title, band, 0, 0);
    }
    const UPoint origin(bounds.left + kStaffLeft, bounds.top + kStaffTop);
    for (int32_t line = 0; line < 5; ++line) {
        const int32_t y = origin.y + line * kLineGap;
        device.moveTo(UPoint(origin.x, y));
        device.lineTo(UPoint(origin.x + kStaffLength, y));
    }
    const int32_t lineDist = elements.lineDist();
    // A staff without a line distance gives no zoom and no staff unit. The frame, title and empty
    // staff stay, and nothing has been borrowed yet.
    if (lineDist <= 0)
        return;
    Key* keyElement = firstOfKind<Key>(elements, kElKey);
    Clef* clefElement = firstOfKind<Clef>(elements, kElClef);
    Borrowed borrowed(elements, keyElement, clefElement);
    // A staff unit is a pixel: the staff's line distance (score units) becomes six of them.
    const ScoreZoom zoom{int16_t(kLineGap), int16_t(std::min<int32_t>(lineDist, INT16_MAX))};
    ScoreTransformSaver transform(&zoom, &origin);
    // drawElement adds the staff's position to the offset; at zero the elements land on the
    // preview's own origin.
    elements.x = 0.0f;
    elements.y = 0.0f;
    // A freshly constructed set supplies the default gap, so the user's spacing does not change
    // the preview.
    ScSpacingSet::global().distances[kKeyAccToAcc] = ScSpacingSet().distances[kKeyAccToAcc];
    const float staffUnit = float(lineDist) / float(kLineGap);
    ScoreGraphics ctx = ScoreGraphics::ofStaff(&elements, &device);
    if (clefElement) {
        clefElement->kind = clef;
        clefElement->x = 0.0f;
        clefElement->eventRef = nullptr;
        drawElement(ctx, clefElement);
    }
    if (keyElement) {
        keyElement->key = uint8_t(key);
        keyElement->clef = uint8_t(clef);
        // With a line distance of 60 a staff unit is 10 score units: x becomes 200, which the zoom
        // of 6/60 turns into 20 pixels.
        keyElement->x = float(kKeyX) * staffUnit;
        keyElement->eventRef = nullptr;
        drawElement(ctx, keyElement);
    }
}

void drawKeyClefPreview(UView& view, Voice& elements, int16_t clef, int16_t key, const char* title)
{
    UDrawPort port(&view);
    URect bounds;
    view.getLocalRect(bounds);
    drawKeyClefPreview(port, bounds, elements, clef, key, title);
}

} // namespace lumetra
