#pragma once
// A drawing scheme: the look of the toolkit in one object. 35 pens and brushes (pen n and
// brush n carry the same colour), 14 fonts and the 15 size metrics, each addressed by a
// scheme element number; the drawing of the standard frames, group boxes, bevels, tabs,
// bars and menu items; and a factory of the standard controls. Views ask their scheme for
// every colour, font and size, so a skin that changes the scheme changes the whole look.
//
// Three process-wide schemes: the current one (what views use when no parent supplies
// another), the default one and the fallback one (the plain look). The metrics are one
// process-wide table that every scheme reads and writes and that nothing resets: a metric
// a skin set stays until another skin sets it.
//
// Element numbers outside a table address element 0; writes outside the metric table are
// ignored.

#include <cstdint>

#include "foundation/object/FShared.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

namespace raster {
class Port;
struct Rect;
} // namespace raster

class UBitmap;
class UDrawDevice;
class UValue;
class UView;

// Colour (pen and brush) elements.
struct SchemeElement {
enum : int32_t {
    kButtonFace = 0,
    kButtonHilight,
    kButtonTop,
    kButtonBottom,
    kButtonTop2,
    kButtonBottom2,
    kFrame,
    kFrameTop,
    kFrameBottom,
    kDataFieldBack,
    kDataFieldFore,
    kDataFieldTop,
    kDataFieldBottom,
    kWindowBack,
    kDialogBack,
    kPanelBack,
    kLabelColor,
    kLabelColorInactive,
    kWorkArea,
    kMultiPane,
    kFocus,
    kSelect,
    kText,
    kTextSelect,
    kListBack,
    kListFore,
    kListSelect,
    kListSelectText,
    kTooltipBack,
    kTooltipFore,
    kMenuBack,
    kHyperlink,
    kPreferenceHeader,
    kSortMarker,
    kDataFieldLedBack,
    kCount
};
};

// Font elements.
struct SchemeFont {
enum : int32_t {
    kMessageFont = 0,
    kLabelFont,
    kSmallLabelFont,
    kTinyLabelFont,
    kDataFont,
    kSmallDataFont,
    kLargeDataFont,
    kMonospacedFont,
    kSmallMonospacedFont,
    kListFont,
    kTabFont,
    kColumnFont,
    kSongPosFont,
    kSmallSongPosFont,
    kCount
};
};

// Metric elements.
struct SchemeMetric {
enum : int32_t {
    kMargin = 0,
    kButtonHeight,
    kButtonWidth,
    kDataFieldHeight,
    kDataFieldWidth,
    kDataFieldBorder,
    kScrollBarWidth,
    kListRowHeight,
    kRadioButtonHeight,
    kCheckBoxHeight,
    kTextEditFrame,
    kListBoxFrame,
    kTabHeight,
    kTabWidth,
    kTabOverlap,
    kCount
};
};

// The element number of a skin name (exact, case-sensitive), or -1.
int32_t findColorElement(const char* name);
int32_t findFontElement(const char* name);
int32_t findMetricElement(const char* name);
// The skin names of the elements; null outside the tables.
const char* getColorElementName(int32_t n);
const char* getFontElementName(int32_t n);
const char* getMetricElementName(int32_t n);

// What the scheme measures and draws of a menu entry (the menus fill it from their items).
struct USchemeMenuItem {
    static constexpr const char* kSeparatorTitle = "~-~";
    const char* title = "";
    const char* shortcut = nullptr; // the key shortcut as text; null without one
    bool hasSubMenu = false;
    UBitmap* icon = nullptr;
};

// Menu item drawing flags.
enum : int32_t {
    kMenuItemChecked = 0x01,
    kMenuItemBold = 0x02,
    kMenuItemDisabled = 0x04,
    kMenuItemGrayed = 0x08,
    kMenuItemHilited = 0x10,
};

// One entry of a skin's "scheme" section.
struct USkinSchemeEntry {
    enum Kind : int32_t { kSize, kCursor, kColor, kFont, kOther };
    Kind kind = kOther;
    const char* name = nullptr;
    int32_t value = 0;       // size
    UColor color;            // color
    const UFont* font = nullptr; // the font the entry yields; null when none
    CmObject* cursor = nullptr;  // the cursor the entry yields (the window layer's); null when none
};

class UScheme : public FShared {
    LUMETRA_DECLARE_CLASS(UScheme, FShared)
public:
    // Makes one standard control of a kind (0 push button, 1 help button, 2 check box,
    // 3 radio button, 4 scroll bar, 5 slider); the control layers register them.
    using ControlFactory = UView* (*)(const URect& rect, int32_t style, UValue* value, const char* name);
    static constexpr int32_t kControlKindCount = 6;

    // Default pens, brushes and fonts; initColors and initFonts give the scheme's own.
    UScheme();
    UScheme(const UScheme&) = delete;
    UScheme& operator=(const UScheme&) = delete;
    CmObject* clone() const override { return nullptr; }

    virtual const UColor& getColor(int32_t n);
    // The scheme's own objects, not copies.
    virtual UBrush& getBrush(int32_t n);
    virtual UPen& getPen(int32_t n);
    // On the fallback scheme "data" and "smalldata" answer "message".
    virtual UFont& getFont(int32_t n);
    // A named colour of the current skin; false without a skin or for an unknown name.
    virtual bool findSkinColor(const char* name, UColor& out);
    // Null for an unknown kind or a kind nothing registered.
    virtual UView* createControl(int32_t kind, const URect& rect, int32_t style, UValue* value, const char* name);
    // A standard element by kind (-1 the current brush, 0..14 the frames, boxes, bevels
    // and tabs); true, also for a kind that draws nothing.
    virtual bool drawElement(UDrawDevice* device, const URect& rect, int32_t kind, const char* arg);
    virtual int32_t getMetric(int32_t n);
    virtual void setMetric(int32_t n, int32_t value);
    virtual void drawListBoxFrame(UDrawDevice* device, const URect& rect, bool flag);
    virtual void drawGroupBox(UDrawDevice* device, const URect& rect, const char* title);
    virtual void drawInsetGroupBox(UDrawDevice* device, const URect& rect, const char* title);
    virtual void drawBevelUp(UDrawDevice* device, const URect& rect);
    virtual void drawBevelDown(UDrawDevice* device, const URect& rect);
    virtual void drawEditTextFrame(UDrawDevice* device, const URect& rect);
    virtual void drawInactiveEditTextFrame(UDrawDevice* device, const URect& rect);
    virtual void drawButtonUp(UDrawDevice* device, const URect& rect);
    virtual void drawButtonDown(UDrawDevice* device, const URect& rect);
    virtual void drawTabPane(UDrawDevice* device, const URect& rect);
    virtual void drawTab(UDrawDevice* device, const URect& rect, bool front);
    virtual void drawBottomTab(UDrawDevice* device, const URect& rect, bool front);
    virtual void drawSeparator(UDrawDevice* device, const URect& rect);
    virtual void drawFieldBevel(UDrawDevice* device, const URect& rect, bool sidesOnly);
    virtual void drawDefaultValueBar(UDrawDevice* device, const URect& rect, float fraction, const char* text);
    // A negative fraction fills the rect with "windowback"; otherwise the given brush up to
    // the split column and "datafieldback" after it, and the text over the whole rect.
    virtual void drawValueBar(UDrawDevice* device, const URect& rect, float fraction, const char* text,
                              const UBrush& brush, const UFont& font);
    virtual void drawRaisedFrame(UDrawDevice* device, const URect& rect);
    virtual void drawTriangle(UDrawDevice* device, const URect& rect, bool down);
    virtual void measureMenuItem(const USchemeMenuItem& item, UPoint& size);
    virtual void drawMenuItem(const USchemeMenuItem& item, UDrawDevice* device, const URect& rect, int32_t flags);
    virtual void initColors();
    virtual void initFonts();

    // The names other code calls these by.
    void drawMeter(UDrawDevice* device, const URect& rect, float fraction, const char* text)
    {
        drawDefaultValueBar(device, rect, fraction, text);
    }
    void drawBevelButton(UDrawDevice* device, const URect& rect) { drawBevelUp(device, rect); }

    // findSkinColor, else the named colour.
    void getColorOrDefault(const char* name, int32_t defaultColor, UColor& out);

    // --- the process-wide schemes (each retained; null until set)
    static UScheme* getCurrentScheme();
    static UScheme* getDefaultScheme();
    static UScheme* getFallbackScheme();
    static void setSchemes(UScheme* current, UScheme* defaultScheme, UScheme* fallback);
    // initColors and initFonts on the current scheme, then on the default and the fallback
    // scheme when they are other objects.
    static void initSchemes();
    // Releases the three (tests).
    static void resetSchemes();
    // The metric defaults again (tests only: the program never resets them).
    static void resetMetricsForTests();

    static void registerControlFactory(int32_t kind, ControlFactory factory);
    // Where findSkinColor looks; none answers false.
    using SkinColorLookup = bool (*)(const char* name, UColor& out);
    static void setSkinColorLookup(SkinColorLookup lookup);

    // The default named colour of a colour element.
    static int32_t getDefaultColor(int32_t n);

protected:
    // The platform highlight colour into the elements that follow it.
    static UColor highlightColor();

    UPen pens_[SchemeElement::kCount];
    UBrush brushes_[SchemeElement::kCount];
    UFont fonts_[SchemeFont::kCount];
};

// The variant whose "listselect" stays Gray 30.
class UGrayScheme : public UScheme {
    LUMETRA_DECLARE_CLASS(UGrayScheme, UScheme)
public:
    void initColors() override;
};

// Frames a rect raised or sunken with pens 7 ("frametop") and 8 ("framebottom").
void draw3DFrame(UScheme* scheme, UDrawDevice* device, const URect& rect, bool raised);
// Applies the entries of a skin's "scheme" section in order: sizes, colours (pen and brush)
// and fonts by name; cursors and unknown names are skipped.
void applySkinScheme(UScheme* scheme, const USkinSchemeEntry* entries, int32_t count);
// Where applySkinScheme puts a cursor entry's cursor (in place of the named cursor); the
// window layer, which owns cursors, installs it. Without one cursor entries are passed over.
using USkinCursorHandler = void (*)(const char* name, CmObject* cursor);
void setSkinCursorHandler(USkinCursorHandler handler);
// initColors then initFonts; the metrics stay.
void resetScheme(UScheme* scheme);
// Brush n becomes the window's background, and the window port's theme background the
// active dialog background.
void setWindowBackground(UView* window, int32_t n);

// The platform port under a draw port for drawing a theme element over the rect: the rect
// mapped onto the port's device (out), that device's clip applied and the area marked for
// the screen; null when the device is not a draw port on a physical device with a port.
raster::Port* themePort(UDrawDevice* device, const URect& rect, raster::Rect& out);

void registerSchemeClasses();

} // namespace lumetra
