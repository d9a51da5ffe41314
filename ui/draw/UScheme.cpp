/*
 * Holds the look of the toolkit: tables of default colours, fonts and metrics, the schemes that
 * keep editable copies of colours and fonts, and the operations that draw frames, tabs, groups,
 * bars and menu items. resetScheme fills a scheme from the tables, after which applySkinScheme can
 * overwrite entries by name. Metrics, control factories, the skin colour lookup and the three
 * scheme slots are shared by the process, not kept per scheme. Drawing takes one of two paths:
 * theme elements go through themePort straight to the platform port, the rest uses the scheme's
 * pens, brushes and fonts on the device.
 */
#include "ui/draw/UScheme.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FClass.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/Port.h"
#include "platform/raster/Theme.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UPhysicalDrawDevice.h"

namespace lumetra {

namespace {

// A row's position in the table is its element number, so rows must stay in the order of
// SchemeElement. The name is what a skin entry is matched against.
struct ColorRow {
    const char* name;
    int32_t color;
};

// Elements 21 and 26 hold Red and Gray 30 until initColors gives them the highlight colour.
constexpr ColorRow kColorRows[SchemeElement::kCount] = {
    {"buttonface", UColor::kGray20},       {"buttonhilight", UColor::kWhite},
    {"buttontop", UColor::kWhite},         {"buttonbottom", UColor::kGray60},
    {"buttontop2", UColor::kWhite},        {"buttonbottom2", UColor::kGray80},
    {"frame", UColor::kBlack},             {"frametop", UColor::kWhite},
    {"framebottom", UColor::kGray50},      {"datafieldback", UColor::kWhite},
    {"datafieldfore", UColor::kBlack},     {"datafieldtop", UColor::kGray80},
    {"datafieldbottom", UColor::kWhite},   {"windowback", UColor::kGray20},
    {"dialogback", UColor::kGray20},       {"panelback", UColor::kGray20},
    {"labelcolor", UColor::kBlack},        {"labelcolorinactive", UColor::kGray50},
    {"workarea", UColor::kGray10},         {"multipane", UColor::kGray10},
    {"focus", UColor::kGray70},            {"select", UColor::kRed},
    {"text", UColor::kBlack},              {"textselect", UColor::kBlack},
    {"listback", UColor::kWhite},          {"listfore", UColor::kBlack},
    {"listselect", UColor::kGray30},       {"listselecttext", UColor::kBlack},
    {"tooltipback", UColor::kLightYellow}, {"tooltipfore", UColor::kBlack},
    {"menuback", UColor::kGray20},         {"hyperlink", UColor::kBlue},
    {"preferenceheader", UColor::kGray70}, {"sortmarker", UColor::kGray50},
    {"datafieldledback", UColor::kBlack},
};

// Rows are indexed by SchemeFont number. initFonts copies size and style from here in any case,
// but uses the face only when the system is not Japanese.
struct FontRow {
    const char* name;
    const char* face;
    int32_t size;
    int16_t style;
};

constexpr FontRow kFontRows[SchemeFont::kCount] = {
    {"message", "Lucida Grand", 13, 0},     {"label", "Lucida Grand", 12, 0},
    {"smalllabel", "Lucida Grand", 10, 0},  {"tinylabel", "Lucida Grand", 9, 0},
    {"data", "Lucida Grand", 11, 0},        {"smalldata", "Lucida Grand", 10, 0},
    {"largedata", "Lucida Grand", 14, 1},   {"monospaced", "Monaco", 12, 0},
    {"smallmonospaced", "Monaco", 9, 0},    {"list", "Lucida Grand", 11, 0},
    {"tab", "Lucida Grand", 12, 0},         {"column", "Lucida Grand", 11, 0},
    {"songpos", "Charcoal", 12, 0},         {"smallsongpos", "Charcoal", 10, 0},
};

// Rows are indexed by SchemeMetric number. The values are only the starting point: the live ones
// are in Globals and can be changed by setMetric.
struct MetricRow {
    const char* name;
    int32_t value;
};

constexpr MetricRow kMetricRows[SchemeMetric::kCount] = {
    {"margin", 8},          {"buttonheight", 24},      {"buttonwidth", 80},     {"datafieldheight", 20},
    {"datafieldwidth", 80}, {"datafieldborder", 2},    {"scrollbarwidth", 16},  {"listrowheight", 14},
    {"radiobuttonheight", 18}, {"checkboxheight", 18}, {"texteditframe", 2},    {"listboxframe", 2},
    {"tabheight", 23},      {"tabwidth", 50},          {"taboverlap", 3},
};

// State shared by all schemes. A metric set through one scheme is therefore read back through
// every other one.
struct Globals {
    int32_t metrics[SchemeMetric::kCount];
    UScheme* current = nullptr;
    UScheme* defaultScheme = nullptr;
    UScheme* fallback = nullptr;
    UScheme::ControlFactory factories[UScheme::kControlKindCount] = {};
    UScheme::SkinColorLookup skinColors = nullptr;
    // The metrics array has no initial values of its own, so it is filled here, before the first
    // getMetric can read it.
    Globals() { resetMetrics(); }
    void resetMetrics()
    {
        for (int32_t i = 0; i < SchemeMetric::kCount; ++i)
            metrics[i] = kMetricRows[i].value;
    }
};

Globals& globals()
{
    static Globals g;
    return g;
}

// The comparison is exact, including case, and the first match wins. The answer -1 covers both a
// null name and an unknown one, and callers test for it before they use the number as an index.
template <typename Row, int32_t N>
int32_t findByName(const Row (&rows)[N], const char* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < N; ++i)
        if (std::strcmp(rows[i].name, name) == 0)
            return i;
    return -1;
}

// An index outside the table falls back to element 0 instead of reading past the end:
// getDefaultColor(-1) gives the colour of "buttonface".
int32_t inTable(int32_t n, int32_t count) { return n >= 0 && n < count ? n : 0; }

// --- Theme elements through a draw port ----------------------------------------------------------


template <typename Draw>
void drawTheme(UDrawDevice* device, const URect& rect, Draw draw)
{
    // Receives the rect in the coordinates of the platform port; themePort fills it in only when
    // it also returns a port.
    raster::Rect r;
    raster::Port* port = themePort(device, rect, r);
    if (!port)
        return;
    // The theme calls change the port directly and nothing here tells the device's state cache, so
    // the port's drawing state is saved first and put back afterwards.
    const raster::ThemeDrawingState saved = raster::saveThemeDrawingState(*port);
    draw(*port, r);
    raster::restoreThemeDrawingState(*port, saved);
}

URect inset(const URect& r, int32_t d)
{
    URect out = r;
    out.inset(d, d);
    return out;
}

void line(UDrawDevice* device, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    device->moveTo(UPoint(x0, y0));
    device->lineTo(UPoint(x1, y1));
}

} // namespace

int32_t findColorElement(const char* name) { return findByName(kColorRows, name); }
int32_t findFontElement(const char* name) { return findByName(kFontRows, name); }
int32_t findMetricElement(const char* name) { return findByName(kMetricRows, name); }

// An unknown number gives null here, while the getters for colours, pens, fonts and metrics fall
// back to element 0.
const char* getColorElementName(int32_t n)
{
    return n >= 0 && n < SchemeElement::kCount ? kColorRows[n].name : nullptr;
}
const char* getFontElementName(int32_t n) { return n >= 0 && n < SchemeFont::kCount ? kFontRows[n].name : nullptr; }
const char* getMetricElementName(int32_t n)
{
    return n >= 0 && n < SchemeMetric::kCount ? kMetricRows[n].name : nullptr;
}

// --- UScheme ---------------------------------------------------------------------------------------

UScheme::UScheme() = default;

int32_t UScheme::getDefaultColor(int32_t n) { return kColorRows[inTable(n, SchemeElement::kCount)].color; }

// The colour is read from the brush, not the pen. Code that changes an element should set both, as
// initColors and applySkinScheme do, or lines and fills will differ.
const UColor& UScheme::getColor(int32_t n) { return brushes_[inTable(n, SchemeElement::kCount)].color; }
UBrush& UScheme::getBrush(int32_t n) { return brushes_[inTable(n, SchemeElement::kCount)]; }
UPen& UScheme::getPen(int32_t n) { return pens_[inTable(n, SchemeElement::kCount)]; }

UFont& UScheme::getFont(int32_t n)
{
    n = inTable(n, SchemeFont::kCount);
    // The fallback scheme has no data fonts of its own to offer: both requests are answered with a
    // reference to its message font.
    if (this == globals().fallback && (n == SchemeFont::kDataFont || n == SchemeFont::kSmallDataFont))
        n = SchemeFont::kMessageFont;
    return fonts_[n];
}

bool UScheme::findSkinColor(const char* name, UColor& out)
{
    // Without an installed lookup or a name the answer is false and out is left as it was, which
    // getColorOrDefault relies on to put in its default.
    const SkinColorLookup lookup = globals().skinColors;
    return lookup && name && lookup(name, out);
}

void UScheme::getColorOrDefault(const char* name, int32_t defaultColor, UColor& out)
{
    if (!findSkinColor(name, out))
        out = UColor(defaultColor);
}

UView* UScheme::createControl(int32_t kind, const URect& rect, int32_t style, UValue* value, const char* name)
{
    // Null means that the kind is out of range or has no factory registered. Factories must be
    // registered before the first control of their kind is requested.
    if (kind < 0 || kind >= kControlKindCount || !globals().factories[kind])
        return nullptr;
    return globals().factories[kind](rect, style, value, name);
}

void UScheme::registerControlFactory(int32_t kind, ControlFactory factory)
{
    if (kind >= 0 && kind < kControlKindCount)
        globals().factories[kind] = factory;
}

void UScheme::setSkinColorLookup(SkinColorLookup lookup) { globals().skinColors = lookup; }

int32_t UScheme::getMetric(int32_t n) { return globals().metrics[inTable(n, SchemeMetric::kCount)]; }

void UScheme::setMetric(int32_t n, int32_t value)
{
    // An unknown number is ignored here, not mapped to element 0 as in getMetric; otherwise a
    // wrong number would overwrite the margin.
    if (n >= 0 && n < SchemeMetric::kCount)
        globals().metrics[n] = value;
}

void UScheme::resetMetricsForTests() { globals().resetMetrics(); }

// Maps a numeric kind to one drawing method. The result is true on every path, also for a null
// device or an unknown kind, so it does not tell whether anything was drawn.
bool UScheme::drawElement(UDrawDevice* device, const URect& rect, int32_t kind, const char* arg)
{
    if (!device)
        return true;
    switch (kind) {
    // Uses whatever brush the device already holds; the caller sets it beforehand.
    case -1: device->fillRect(rect); break;
    case 0:
    case 1: drawListBoxFrame(device, rect, kind == 1); break;
    case 2: drawGroupBox(device, rect, arg); break;
    case 3: drawInsetGroupBox(device, rect, arg); break;
    case 4: drawBevelUp(device, rect); break;
    case 5: drawBevelDown(device, rect); break;
    case 6: drawEditTextFrame(device, rect); break;
    case 7: drawInactiveEditTextFrame(device, rect); break;
    case 8: drawButtonUp(device, rect); break;
    case 9: drawButtonDown(device, rect); break;
    case 10: drawTabPane(device, rect); break;
    case 11: drawTab(device, rect, true); break;
    case 12: drawTab(device, rect, false); break;
    case 13: drawBottomTab(device, rect, true); break;
    case 14: drawBottomTab(device, rect, false); break;
    default: break;
    }
    return true;
}

// The last argument has no effect here, so kinds 0 and 1 of drawElement look the same. The inset
// is a fixed 2, not the "listboxframe" metric, and does not follow a skin that changes that
// metric.
void UScheme::drawListBoxFrame(UDrawDevice* device, const URect& rect, bool)
{
    drawTheme(device, inset(rect, 2), [](raster::Port& port, const raster::Rect& r) {
        raster::drawThemeListBoxFrame(port, r, raster::ThemeState::Active);
    });
}

namespace {

// The title's rect over the group's top edge; the group rect moves down by half its
// height.
URect titleRect(UScheme& scheme, UDrawDevice* device, URect& group, const char* title, bool lowerBottom)
{
    UFont font(scheme.getFont(SchemeFont::kLabelFont));
    // The label font stays set on the device. drawTitle depends on that, as it draws the text
    // without setting a font.
    device->setFont(font);
    URect text;
    device->getTextBounds(title, text);
    const int32_t margin = scheme.getMetric(SchemeMetric::kMargin);
    text.right += margin;
    if (lowerBottom)
        text.bottom += 4;
    // Example with margin 8, a group at left 10 and top 100, and text bounds 0, 0, 40, 12: the
    // right edge becomes 48 and, with lowerBottom, the bottom 16. The offset then gives 18, 100,
    // 66, 116, and the group's top moves to 108, level with the middle of the title.
    text.offset(group.left + margin, group.top);
    group.top += text.getHeight() / 2;
    return text;
}

void drawTitle(UScheme& scheme, UDrawDevice* device, const URect& text, const char* title)
{
    // Runs after the group frame is drawn: painting the background over the title's rect cuts the
    // gap in the frame's top edge, and the text goes into that gap.
    const UDrawPortViews* views = UDrawPortViews::get();
    auto* port = dynamic_cast<UDrawPort*>(device);
    const UView* window = views && port ? views->getWindow(port->getView()) : nullptr;
    // A window can only have come from views, so a non-null window also means that views may be
    // used. A device that is not a UDrawPort has no window here and takes the brush path.
    if (window && (views->getWindowStyle(window) & 0x40000)) {
        drawTheme(device, text, [](raster::Port& platform, const raster::Rect& r) {
            raster::setThemeBackground(platform, raster::ThemeBrush::DialogBackgroundActive);
            platform.eraseRect(r);
        });
    } else {
        device->setBrush(scheme.getBrush(SchemeElement::kDialogBack));
        device->fillRect(text);
    }
    // titleRect widened the rect by one margin, and half of it is passed as the inset: a margin of
    // 8 gives 4.
    device->drawTextInRect(title, text, 0, scheme.getMetric(SchemeMetric::kMargin) / 2);
}

} // namespace

void UScheme::drawGroupBox(UDrawDevice* device, const URect& rect, const char* title)
{
    if (!device)
        return;
    URect group = rect;
    URect text;
    // The title is measured first because this lowers the top of the group, and the frame has to
    // be drawn at the lowered position.
    if (title)
        text = titleRect(*this, device, group, title, true);
    drawTheme(device, group, [](raster::Port& port, const raster::Rect& r) {
        raster::drawThemePrimaryGroup(port, r, raster::ThemeState::Active);
    });
    if (title)
        drawTitle(*this, device, text, title);
}

void UScheme::drawInsetGroupBox(UDrawDevice* device, const URect& rect, const char* title)
{
    if (!device)
        return;
    URect group = rect;
    URect text;
    if (title)
        text = titleRect(*this, device, group, title, false);
    // Only the left and top edges move in by 1; the right and bottom edges stay where the caller
    // put them.
    group.left += 1;
    group.top += 1;
    drawTheme(device, group, [](raster::Port& port, const raster::Rect& r) {
        raster::drawThemePrimaryGroup(port, r, raster::ThemeState::Active);
    });
    if (title)
        drawTitle(*this, device, text, title);
}

void UScheme::drawBevelUp(UDrawDevice* device, const URect& rect)
{
    drawTheme(device, rect, [](raster::Port& port, const raster::Rect& r) {
        raster::drawThemeBevelButton(port, r, raster::ThemeState::Active, false);
    });
}

void UScheme::drawBevelDown(UDrawDevice* device, const URect& rect)
{
    drawTheme(device, rect, [](raster::Port& port, const raster::Rect& r) {
        raster::drawThemeBevelButton(port, r, raster::ThemeState::Pressed, true);
    });
}

// The qualified call always runs UScheme's own bevel, even if a derived class replaces
// drawBevelUp. The same holds for drawButtonDown.
void UScheme::drawButtonUp(UDrawDevice* device, const URect& rect) { UScheme::drawBevelUp(device, rect); }
void UScheme::drawButtonDown(UDrawDevice* device, const URect& rect) { UScheme::drawBevelDown(device, rect); }

void UScheme::drawEditTextFrame(UDrawDevice* device, const URect& rect)
{
    drawTheme(device, inset(rect, 2), [](raster::Port& port, const raster::Rect& r) {
        raster::drawThemeEditTextFrame(port, r, raster::ThemeState::Active);
    });
}

void UScheme::drawInactiveEditTextFrame(UDrawDevice* device, const URect& rect)
{
    drawTheme(device, inset(rect, 2), [](raster::Port& port, const raster::Rect& r) {
        raster::drawThemeEditTextFrame(port, r, raster::ThemeState::Inactive);
    });
}

void UScheme::drawTabPane(UDrawDevice* device, const URect& rect)
{
    drawTheme(device, rect, [](raster::Port& port, const raster::Rect& r) {
        raster::drawThemeTabPane(port, r, raster::ThemeState::Active);
    });
}

void UScheme::drawTab(UDrawDevice* device, const URect& rect, bool front)
{
    drawTheme(device, rect, [front](raster::Port& port, const raster::Rect& r) {
        raster::Rect tab = r;
        // Shortened by one unit after the mapping to port coordinates, so the amount does not
        // depend on the port's transform. Bottom tabs keep their full rect.
        tab.bottom = int16_t(tab.bottom - 1);
        raster::drawThemeTab(port, tab, front ? raster::ThemeTabStyle::Front : raster::ThemeTabStyle::NonFront,
                             raster::ThemeTabDirection::North);
    });
}

void UScheme::drawBottomTab(UDrawDevice* device, const URect& rect, bool front)
{
    drawTheme(device, rect, [front](raster::Port& port, const raster::Rect& r) {
        raster::drawThemeTab(port, r, front ? raster::ThemeTabStyle::Front : raster::ThemeTabStyle::NonFront,
                             raster::ThemeTabDirection::South);
    });
}

void UScheme::drawSeparator(UDrawDevice* device, const URect& rect)
{
    drawTheme(device, rect, [](raster::Port& port, const raster::Rect& r) {
        raster::drawThemeSeparator(port, r, raster::ThemeState::Active);
    });
}

void UScheme::drawFieldBevel(UDrawDevice* device, const URect& rect, bool sidesOnly)
{
    if (!device)
        return;
    const int32_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    // The left and top edges take the kDataFieldBottom pen, the bottom and right edges the
    // kDataFieldTop pen. For a rect 0, 0, 10, 10 the first path runs (0,8), (0,0), (10,0) and the
    // second (0,9), (9,9), (9,1). With sidesOnly just the two vertical edges are drawn.
    if (!sidesOnly) {
        device->setPen(getPen(SchemeElement::kDataFieldBottom));
        device->moveTo(UPoint(l, b - 2));
        device->lineTo(UPoint(l, t));
        device->lineTo(UPoint(r, t));
        device->setPen(getPen(SchemeElement::kDataFieldTop));
        device->moveTo(UPoint(l, b - 1));
        device->lineTo(UPoint(r - 1, b - 1));
        device->lineTo(UPoint(r - 1, t + 1));
    } else {
        device->setPen(getPen(SchemeElement::kDataFieldBottom));
        line(device, l, t, l, b - 1);
        device->setPen(getPen(SchemeElement::kDataFieldTop));
        line(device, r - 1, b - 2, r - 1, t + 1);
    }
}

void UScheme::drawValueBar(UDrawDevice* device, const URect& rect, float fraction, const char* text,
                           const UBrush& brush, const UFont& font)
{
    if (!device)
        return;
    // A negative fraction means that there is no value: the bar is filled with the window
    // background and the text is left out.
    if (fraction < 0) {
        device->setBrush(getBrush(SchemeElement::kWindowBack));
        device->fillRect(rect);
        return;
    }
    // A fraction above 1 stops at the right edge instead of painting past the bar.
    const int32_t split = std::min(rect.right, rect.left + int32_t(float(rect.getWidth()) * fraction));
    // The bar is painted as two rects that meet at split, so no pixel is filled twice. For a bar
    // from 10 to 110, a fraction of 0.25 puts split at 35, and 1.5 would give 160 but is held at
    // 110.
    device->setBrush(getBrush(SchemeElement::kDataFieldBack));
    device->fillRect(URect(split, rect.top, rect.right, rect.bottom));
    device->setBrush(brush);
    device->fillRect(URect(rect.left, rect.top, split, rect.bottom));
    if (text) {
        device->setFont(font);
        device->drawTextInRect(text, rect, 0, 0);
    }
}

void UScheme::drawDefaultValueBar(UDrawDevice* device, const URect& rect, float fraction, const char* text)
{
    // A copy, so that the colour and mode set below do not change the scheme's shared data font.
    UFont font(getFont(SchemeFont::kDataFont));
    font.setColor(getColor(SchemeElement::kDataFieldFore));
    font.setMode(UFont::kTransparent);
    drawValueBar(device, rect, fraction, text, UBrush(UColor::kBlue), font);
}

void UScheme::drawRaisedFrame(UDrawDevice* device, const URect& rect) { draw3DFrame(this, device, rect, true); }

void UScheme::drawTriangle(UDrawDevice* device, const URect& rect, bool down)
{
    if (!device)
        return;
    // The triangle has a fixed size and only the rect's top left corner counts. The offsets run
    // from 0 to 8 across and -1 to 7 down, so it reaches from left + 1 to left + 9 and from top to
    // top + 8.
    const int32_t x = rect.left + 1, y = rect.top + 1;
    auto stroke = [&](int32_t pen, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        device->setPen(getPen(pen));
        line(device, x + x0, y + y0, x + x1, y + y1);
    };
    const int32_t top = SchemeElement::kFrameTop, bottom = SchemeElement::kFrameBottom;
    // The strokes overlap near the corners and the later one wins there, so their order is part of
    // the look. The doubled slanted strokes make those two sides thicker than the straight one.
    if (down) {
        stroke(bottom, 0, 0, 4, 7);
        stroke(bottom, 0, 1, 3, 6);
        stroke(top, 7, 0, 4, 6);
        stroke(top, 8, -1, 5, 5);
        stroke(bottom, 0, 0, 7, 0);
    } else {
        stroke(bottom, 0, 6, 4, -1);
        stroke(bottom, 0, 5, 3, 0);
        stroke(top, 7, 6, 4, 0);
        stroke(top, 8, 7, 5, 1);
        stroke(top, 0, 6, 7, 6);
    }
}

namespace {

bool isSeparator(const USchemeMenuItem& item)
{
    // A separator is recognised by its title text alone; an item with a null title is an ordinary,
    // empty item.
    return item.title && std::strcmp(item.title, USchemeMenuItem::kSeparatorTitle) == 0;
}

// An item with a submenu shows no shortcut even if it has one. Measuring and drawing both ask
// here, so that the width reserved matches what is drawn.
bool showsShortcut(const USchemeMenuItem& item) { return !item.hasSubMenu && item.shortcut && *item.shortcut; }

} // namespace

void UScheme::measureMenuItem(const USchemeMenuItem& item, UPoint& size)
{
    if (isSeparator(item)) {
        size = UPoint(1, 5);
        return;
    }
    const UFont& font = getFont(SchemeFont::kLabelFont);
    URect extent;
    measureText(font, item.title ? item.title : "", extent);
    size = UPoint(extent.getWidth(), extent.getHeight());
    // A text of 60 by 14 with a shortcut 20 wide gives 60 + 20 + 10, plus 4 for the border: 94 by
    // 18. Without an icon the 14 wide mark column makes it 108; an icon of 16 by 16 makes it 114
    // by 20.
    if (showsShortcut(item))
        size.x += measureTextWidth(font, item.shortcut) + 10;
    size.x += 4;
    size.y += 4;
    if (item.icon) {
        size.x += item.icon->getWidth() + 4;
        size.y = std::max(size.y, item.icon->getHeight() + 4);
    } else {
        size.x += 14;
    }
}

void UScheme::drawMenuItem(const USchemeMenuItem& item, UDrawDevice* device, const URect& rect, int32_t flags)
{
    if (!device)
        return;
    // A disabled item is never shown as hilited, even when both flags are set. When an item is
    // grayed and hilited, the white text of the hilite wins.
    const bool hilited = (flags & kMenuItemHilited) && !(flags & kMenuItemDisabled);
    device->setBrush(getBrush(hilited ? SchemeElement::kSelect : SchemeElement::kMenuBack));
    device->fillRect(rect);
    const int32_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    if (isSeparator(item)) {
        device->setPenColor(UColor::kGray50);
        // The line lies at half height, rounded down: between 20 and 25 it is drawn at 22.
        line(device, l, t + (b - t) / 2, r, t + (b - t) / 2);
        return;
    }
    // The 2 taken off each side is the 4 that measureMenuItem adds to both width and height.
    URect text = inset(rect, 2);
    // A copy again, since colour and bold style apply to this one item and must not stay in the
    // scheme.
    UFont font(getFont(SchemeFont::kLabelFont));
    if (hilited)
        font.setColor(UColor(UColor::kWhite));
    else if (flags & kMenuItemGrayed)
        font.setColor(UColor(UColor::kGray50));
    if (flags & kMenuItemBold)
        font.addStyle(UFont::kBold);
    device->setFont(font);
    if (item.icon) {
        const int32_t w = item.icon->getWidth();
        // The hilite brush has already covered the whole item, so the icon gets a raised tile in
        // the menu's normal background.
        if (hilited) {
            device->setBrush(getBrush(SchemeElement::kMenuBack));
            device->fillRect(URect(l, t, l + w + 4, b + 1));
            draw3DFrame(this, device, URect(l, t, l + w + 4, b), true);
        }
        // Has to come before text.left moves, because the icon is placed at the rect's original
        // corner. An icon narrower than 14 still takes 14, which keeps the titles of small icons
        // aligned.
        device->drawBitmapAt(item.icon, text.topLeft(), 4);
        text.left += std::max(w, 14) + 2;
    } else {
        // A checked item shows no mark of its own; the column stays.
        text.left += 14;
    }
    // Title and shortcut are drawn into the same rect and are told apart only by their flags, 1
    // and 2.
    device->drawTextInRect(item.title ? item.title : "", text, 1, 0);
    if (showsShortcut(item))
        device->drawTextInRect(item.shortcut, text, 2, 0);
}

UColor UScheme::highlightColor()
{
    UColor c;
    c.setPlatformColor(raster::kThemeHighlight);
    return c;
}

void UScheme::initColors()
{
    // Only the colours are written. A pen's or brush's other settings stay as they were, while
    // colours set by a skin are lost.
    for (int32_t n = 0; n < SchemeElement::kCount; ++n) {
        pens_[n].color = UColor(kColorRows[n].color);
        brushes_[n].color = UColor(kColorRows[n].color);
    }
    const UColor highlight = highlightColor();
    // Must follow the loop, which has just written the table's placeholder colours into these two
    // elements.
    for (int32_t n : {int32_t(SchemeElement::kSelect), int32_t(SchemeElement::kListSelect)}) {
        pens_[n].color = highlight;
        brushes_[n].color = highlight;
    }
}

void UGrayScheme::initColors()
{
    for (int32_t n = 0; n < SchemeElement::kCount; ++n) {
        pens_[n].color = UColor(kColorRows[n].color);
        brushes_[n].color = UColor(kColorRows[n].color);
    }
    // Here only kSelect takes the highlight colour; kListSelect keeps Gray 30 from the table,
    // unlike in UScheme.
    pens_[SchemeElement::kSelect].color = highlightColor();
    brushes_[SchemeElement::kSelect].color = highlightColor();
}

void UScheme::initFonts()
{
    const bool japanese = UFont::isJapanese();
    for (int32_t n = 0; n < SchemeFont::kCount; ++n) {
        UFont& font = fonts_[n];
        font.color = UColor(UColor::kBlack);
        // On a Japanese system one face replaces all the table's faces, but sizes and styles still
        // come from the rows.
        font.fontNumber = raster::fontNumber(japanese ? "Osaka" : kFontRows[n].face);
        font.size = kFontRows[n].size;
        font.style = kFontRows[n].style;
        // The name is read back from the number, so that the two fields agree whatever face was
        // asked for.
        font.name = raster::fontName(font.fontNumber).c_str();
    }
}

// --- The process-wide schemes ----------------------------------------------------------------------

UScheme* UScheme::getCurrentScheme() { return globals().current; }
UScheme* UScheme::getDefaultScheme() { return globals().defaultScheme; }
UScheme* UScheme::getFallbackScheme() { return globals().fallback; }

void UScheme::setSchemes(UScheme* current, UScheme* defaultScheme, UScheme* fallback)
{
    // All three slots are replaced together; resetSchemes passes null for each to empty them.
    retainInto(globals().current, current);
    retainInto(globals().defaultScheme, defaultScheme);
    retainInto(globals().fallback, fallback);
}

void UScheme::initSchemes()
{
    Globals& g = globals();
    // One scheme may fill several slots. The comparisons below make sure that each distinct scheme
    // is reset once.
    if (g.current)
        resetScheme(g.current);
    if (g.defaultScheme && g.defaultScheme != g.current)
        resetScheme(g.defaultScheme);
    if (g.fallback && g.fallback != g.current && g.fallback != g.defaultScheme)
        resetScheme(g.fallback);
}

void UScheme::resetSchemes() { setSchemes(nullptr, nullptr, nullptr); }

// --- Free operations ---------------------------------------------------------------------------------

void draw3DFrame(UScheme* scheme, UDrawDevice* device, const URect& rect, bool raised)
{
    if (!scheme || !device)
        return;
    // The rect's right and bottom lie just outside it, so the last column and row are one less.
    // For 0, 0, 10, 10 the first pen draws (0,9), (0,0), (8,0) and the second (1,9), (9,9), (9,0),
    // which leaves the bottom left corner to the first and the top right to the second.
    const int32_t l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
    const int32_t first = raised ? SchemeElement::kFrameTop : SchemeElement::kFrameBottom;
    const int32_t second = raised ? SchemeElement::kFrameBottom : SchemeElement::kFrameTop;
    device->setPen(scheme->getPen(first));
    device->moveTo(UPoint(l, b));
    device->lineTo(UPoint(l, t));
    device->lineTo(UPoint(r - 1, t));
    device->setPen(scheme->getPen(second));
    device->moveTo(UPoint(l + 1, b));
    device->lineTo(UPoint(r, b));
    device->lineTo(UPoint(r, t));
}

namespace {
USkinCursorHandler& skinCursorHandler()
{
    static USkinCursorHandler handler = nullptr;
    return handler;
}
} // namespace

void applySkinScheme(UScheme* scheme, const USkinSchemeEntry* entries, int32_t count)
{
    if (!scheme || !entries)
        return;
    // Entries are applied in order, so a later one with the same name wins. Names that match no
    // element are skipped.
    for (int32_t i = 0; i < count; ++i) {
        const USkinSchemeEntry& entry = entries[i];
        switch (entry.kind) {
        case USkinSchemeEntry::kSize:
            // Sizes go into the shared metrics: they affect all schemes, and resetScheme does not
            // undo them.
            if (const int32_t n = findMetricElement(entry.name); n >= 0)
                scheme->setMetric(n, entry.value);
            break;
        case USkinSchemeEntry::kColor:
            if (const int32_t n = findColorElement(entry.name); n >= 0) {
                // Pen and brush are set together because getColor reads the brush while lines use
                // the pen.
                scheme->getPen(n).color = entry.color;
                scheme->getBrush(n).color = entry.color;
            }
            break;
        case USkinSchemeEntry::kFont:
            if (const int32_t n = findFontElement(entry.name); n >= 0 && entry.font) {
                // The fields are copied, so the entry's font need not outlive this call on the
                // scheme's behalf.
                UFont& font = scheme->getFont(n);
                font.size = entry.font->size;
                font.style = entry.font->style;
                font.mode = entry.font->mode;
                font.factor = entry.font->factor;
                font.color = entry.font->color;
                font.fontNumber = entry.font->fontNumber;
                font.name = entry.font->name;
            }
            break;
        case USkinSchemeEntry::kCursor:
            // Cursors are not stored in the scheme. They are handed straight to the handler, which
            // has to be installed before the skin is applied or they are dropped.
            if (skinCursorHandler() && entry.name && entry.cursor)
                skinCursorHandler()(entry.name, entry.cursor);
            break;
        default: break; // not a scheme entry
        }
    }
}

void setSkinCursorHandler(USkinCursorHandler handler) { skinCursorHandler() = handler; }

void resetScheme(UScheme* scheme)
{
    if (!scheme)
        return;
    // This overwrites the colours, font sizes and font styles of a skin, so a skin has to be
    // applied after the reset, not before.
    scheme->initColors();
    scheme->initFonts();
}

void setWindowBackground(UView* window, int32_t n)
{
    const UDrawPortViews* views = UDrawPortViews::get();
    UScheme* scheme = UScheme::getCurrentScheme();
    if (!views || !window || !scheme)
        return;
    views->setBackgroundBrush(window, scheme->getBrush(n));
    // The window may have no port, in which case only the views' background brush is set.
    if (raster::Port* port = views->getWindowPort(window))
        raster::setThemeBackground(*port, raster::ThemeBrush::DialogBackgroundActive);
}

void registerSchemeClasses()
{
    // The base class is registered first because its record is the parent in the next call. It
    // gets no creation function; UGrayScheme does.
    const FClass& scheme = registerClass<UScheme>(FShared::classRecord(), nullptr);
    registerClass<UGrayScheme>(&scheme, &createDefaultInstance<UGrayScheme>);
}

raster::Port* themePort(UDrawDevice* device, const URect& rect, raster::Rect& out)
{
    // Only a UDrawPort with a physical device can show theme elements. For any other device, a
    // null one included, the answer is null and the callers draw nothing.
    auto* port = dynamic_cast<UDrawPort*>(device);
    UPhysicalDrawDevice* physical = port ? port->getPhysicalDevice() : nullptr;
    if (!physical)
        return nullptr;
    const URect mapped = port->getTransform().transformRect(rect);
    // Theme drawing does not pass through the device's prepare operations, so the clip is pushed
    // to the port here.
    physical->applyClip();
    raster::Port* platform = physical->getPort();
    if (!platform)
        return nullptr;
    mapped.toPlatformRect(out);
    // The area is reported to the port by hand, since the theme calls draw into it without going
    // through the device.
    platform->addDirty(out);
    return platform;
}

} // namespace lumetra
