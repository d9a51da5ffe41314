#include "ui/skin/UIViewElement.h"

#include "ui/controls/UControlModes.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UWindowShape.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace lumetra {

namespace {

constexpr USkinKeyword kTemplateButtons[] = {{"ok", 0x1}, {"cancel", 0x2}};
constexpr USkinKeyword kWindowStyles[] = {{"windowstyle", 0xFF}, {"panelstyle", 0xD2}, {"dialogstyle", 0x400F2},
                                          {"noframe", 0x10000000}, {"sizable", 0x1}};
constexpr USkinKeyword kGroupViewStyles[] = {{"horizontal", 0x1}, {"vertical", 0x2}, {"move", 0x4}, {"resize", 0x8}};
constexpr USkinKeyword kSwitchChoice[] = {{"push", 0x0}, {"onoff", 0x1}, {"on", 0x2}, {"menu", 0x4}};
constexpr USkinKeyword kSwitchFlags[] = {{"immediate", 0x200}, {"rollover", 0x800}, {"locking", 0x100}, {"edit", 0x2000}};
constexpr USkinKeyword kCheckBoxChoice[] = {{"cross", 0x1}};
constexpr USkinKeyword kCheckBoxFlags[] = {{"radio", 0x2}};
constexpr USkinKeyword kRadioAlign[] = {{"vert", 0x0}, {"horiz", 0x1}};
constexpr USkinKeyword kScrollBarStyles[] = {{"horizontal", 0x0}, {"vertical", 0x1}};
constexpr USkinKeyword kSliderStyles[] = {{"horizontal", 0x8}, {"vertical", 0x1}, {"vertical-small", 0x1},
                                          {"horizontal-small", 0x10}};
constexpr USkinKeyword kSliderFlags[] = {{"no-reverse", 0x20}, {"jump", 0x40}, {"touch", 0x80}, {"ramp", 0x100},
                                         {"border", 0x200}, {"lightstriplinear", 0x800},
                                         {"lightstripbilinear", 0x1000}};
constexpr USkinKeyword kKnobStyles[] = {{"popup-slider", 0x200}, {"rotate-handle", 0x1000}};
constexpr USkinKeyword kKnobModes[] = {{"circular", 0}, {"relativ-circular", 1}, {"linear", 2}};
constexpr USkinKeyword kTextStyles[] = {{"border", 0x1},           {"no-title", 0x2},   {"title-right", 0x4},
                                        {"no-clipboard", 0x8},     {"visible-inactive", 0x10}, {"led", 0x40},
                                        {"fit-string", 0x80},      {"size-display", 0x20}, {"transparent", 0x200},
                                        {"double-click", 0x400}};
constexpr USkinKeyword kTextJust[] = {{"left", 0x1}, {"right", 0x2}, {"top", 0x10}, {"bottom", 0x20}};
constexpr USkinKeyword kValueBoxStyles[] = {{"no-updown", 0x1000}, {"popup-slider", 0x2000}, {"doubleclick", 0x4000},
                                            {"horiz-valuebar", 0x10000}, {"bilinear", 0x20000}};
constexpr USkinKeyword kRationalStyles[] = {{"border", 0x1}};
constexpr USkinKeyword kUpDownStyles[] = {{"updown", 0x1}, {"leftright", 0x2}, {"up", 0x4},          {"down", 0x8},
                                          {"left", 0x10},  {"right", 0x20},    {"transparent", 0x40}, {"repeat", 0x80}};
constexpr USkinKeyword kOptMenuStyles[] = {{"transparent", 0x200}, {"nodropdown", 0x1000}, {"commandmenu", 0x4000},
                                           {"popdown", 0x2000}};
constexpr USkinKeyword kOptToggleStyles[] = {{"locking", 0x1000}};
constexpr USkinKeyword kImageStyles[] = {{"scale", 0x1}, {"hrepeat", 0x2}, {"vrepeat", 0x3}, {"animate", 0x4}};
constexpr USkinKeyword kLabelStyles[] = {{"autowidth", 0x1}};
constexpr USkinKeyword kExpandableStyles[] = {{"exchange", 0x2}, {"title", 0x1}};
constexpr USkinKeyword kRowColStyles[] = {{"vertical", 0x2}, {"horizontal", 0x1}, {"noautosize", 0x8},
                                          {"wordwrap", 0x10}, {"clip", 0x20}};
constexpr USkinKeyword kBitmapScaleStyles[] = {{"horizontal", 0x0}, {"vertical", 0x1}, {"manipulate", 0x2}};
constexpr USkinKeyword kDecorStyles[] = {{"workarea", 0x0}, {"dialogframe", 0x2}, {"groupframe", 0x3}, {"solidrect", -1}};
constexpr USkinKeyword kListBoxStyles[] = {{"hscroll", 0x1}, {"vscroll", 0x2}, {"title", 0x8}, {"border", 0x10},
                                           {"transparent", 0x40}};
constexpr USkinKeyword kListBoxFlags[] = {{"vlines", 0x400}, {"hlines", 0x800}, {"select", 0x1000}, {"exclusive", 0x2000}};
constexpr USkinKeyword kProgressStyles[] = {{"border", 0x1}, {"nodigits", 0x2}};

CmStr flagsText(int32_t value, USkinKeywords table)
{
    CmStr text;
    writeSkinFlags(text, value, table);
    return text;
}

void setFlags(FXmlAttributeList& list, const char* name, int32_t value, USkinKeywords table)
{
    list.set(name, flagsText(value, table).text());
}

// Two keyword parts of one style, the second after the separator when both have some.
void setJoined(FXmlAttributeList& list, const char* name, const CmStr& first, const CmStr& second,
               const char* separator)
{
    CmStr text(first);
    if (!first.isEmpty() && !second.isEmpty())
        text += separator;
    text += second;
    list.set(name, text.text());
}

void setText(FXmlAttributeList& list, const char* name, const CmStr& text) { list.set(name, text.text()); }

// A colour attribute held as a brush; none when unset.
void readBrush(const FXmlAttributeList& list, std::unique_ptr<UBrush>& brush, UColor& color)
{
    if (getSkinColorAttribute(list, "bgcolor", color))
        brush = std::make_unique<UBrush>(color);
}

void writeBrush(FXmlAttributeList& list, const std::unique_ptr<UBrush>& brush, const UColor& color)
{
    if (brush)
        setSkinColorAttribute(list, "bgcolor", color);
    else
        list.set("bgcolor", "");
}

int32_t saturate(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }

bool isOperator(char c) { return c == '+' || c == '-' || c == '*' || c == '/'; }

struct Items {
    std::vector<CmStr> list;
    static void add(void* context, const char* text, int32_t length)
    {
        static_cast<Items*>(context)->list.emplace_back(text, length);
    }
};

} // namespace

// --- the base view and its size expression

void UIViewElement::readAttributes(const FXmlAttributeList& list)
{
    UIElement::readAttributes(list);
    URect rect;
    if (getSkinRectAttribute(list, "size", rect)) { // x, y, width, height as they stand
        position = UPoint(rect.left, rect.top);
        width = rect.right;
        height = rect.bottom;
    } else if (getSkinRectAttribute(list, "rect", rect)) {
        position = UPoint(rect.left, rect.top);
        width = saturate(int64_t(rect.right) - rect.left);
        height = saturate(int64_t(rect.bottom) - rect.top);
    } else {
        readSkinText(list, "size", sizeExpression);
    }
    attachment = readSkinAttachment(list, "attach");
    readSkinTranslated(list, "title", title);
    readSkinTranslated(list, "tip", tip);
    readSkinText(list, "cursor", cursor);
}

void UIViewElement::writeAttributes(FXmlAttributeList& list) const
{
    UIElement::writeAttributes(list);
    if (position.x == 0 && position.y == 0 && width == 0 && height == 0) {
        list.set("size", "");
    } else {
        CmStr text;
        text.format("%d,%d,%d,%d", position.x, position.y, width, height);
        list.set("size", text.text());
    }
    writeSkinAttachment(list, "attach", attachment);
    setText(list, "title", title);
    setText(list, "tip", tip);
    setText(list, "cursor", cursor);
}

void UIViewElement::resolve()
{
    evaluateSize(0);
    UIElement::resolve();
}

int32_t UIViewElement::getTermValue(const char* term) const
{
    if (std::strcmp(term, "left") == 0)
        return position.x;
    if (std::strcmp(term, "top") == 0)
        return position.y;
    if (std::strcmp(term, "right") == 0)
        return saturate(int64_t(position.x) + width);
    if (std::strcmp(term, "bottom") == 0)
        return saturate(int64_t(position.y) + height);
    if (std::strcmp(term, "width") == 0)
        return width;
    if (std::strcmp(term, "height") == 0)
        return height;
    return 0;
}

bool UIViewElement::evaluateTerm(const CmStr& term, int32_t depth, int32_t& value)
{
    value = 0;
    const char* text = term.text();
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) {
        const char* p = text;
        scanSkinInt(p, value);
        return true;
    }
    const int32_t dot = term.findChar('.');
    if (dot < 0) {
        value = getTermValue(text);
        return true;
    }
    const CmStr elementName = term.mid(0, dot);
    const CmStr termName = term.mid(dot + 1);
    if (elementName.compare("scheme") == 0) {
        const int32_t metric = findMetricElement(termName.text());
        UScheme* scheme = UScheme::getCurrentScheme();
        if (metric >= 0 && scheme)
            value = scheme->getMetric(metric);
        return true;
    }
    UIViewElement* found = findViewByName(getTemplate(), elementName.text());
    if (!found)
        return true;
    if (found != this && !found->evaluateSize(depth + 1))
        return false;
    value = found->getTermValue(termName.text());
    return true;
}

bool UIViewElement::evaluateItem(const char* item, int32_t depth, int32_t& value)
{
    if (item[0] == '-') {
        value = 0;
        const char* p = item;
        scanSkinInt(p, value);
        return true;
    }
    int64_t result = 0;
    char pending = '+';
    const char* p = item;
    for (;;) {
        while (isOperator(*p))
            ++p;
        if (!*p)
            break;
        const char* start = p;
        while (*p && !isOperator(*p))
            ++p;
        CmStr term(start, int32_t(p - start));
        term.trim();
        const char ended = *p; // 0 at the end of the item
        if (term.isEmpty())
            continue;
        int32_t v = 0;
        if (!evaluateTerm(term, depth, v))
            return false;
        switch (pending) {
        case '+': result += v; break;
        case '-': result -= v; break;
        case '*': result *= v; break;
        default:
            if (v != 0)
                result /= v;
            break;
        }
        result = saturate(result); // every step stays inside int32, as a field would
        pending = ended;
    }
    value = int32_t(result);
    return true;
}

bool UIViewElement::evaluateSize(int32_t depth)
{
    if (sizeExpression.isEmpty())
        return true;
    if (depth > kMaxSizeDepth)
        return false;
    Items items;
    const CmStr expression(sizeExpression); // a nested evaluation may clear ours
    expression.forEachPiece(',', &Items::add, &items);
    int32_t* fields[4] = {&position.x, &position.y, &width, &height};
    for (size_t i = 0; i < items.list.size() && i < 4; ++i) {
        int32_t value = 0;
        if (!evaluateItem(items.list[i].text(), depth, value))
            return false;
        *fields[i] = value;
    }
    sizeExpression = "";
    return true;
}

URect getSkinViewRect(const UIViewElement* e)
{
    return URect(e->position.x, e->position.y, saturate(int64_t(e->position.x) + e->width),
                 saturate(int64_t(e->position.y) + e->height));
}

UIViewElement* findViewByName(const UIElement* start, const char* name)
{
    if (!start)
        return nullptr;
    for (UIElement* child : start->getChildren()) {
        if (child->isKindOf(kSkinView) && child->getName().compare(name) == 0)
            return static_cast<UIViewElement*>(child);
        if (child->getChildCount() == 0)
            continue;
        if (child->getKind() == kSkinVariant &&
            !UIWizard::instance().checkCondition(child->getName().text(), nullptr))
            continue;
        if (UIViewElement* found = findViewByName(child, name))
            return found;
    }
    return nullptr;
}

// --- the kinds

UITemplateElement::~UITemplateElement() { setShape(nullptr); }

void UITemplateElement::setShape(UWindowShapeInterface* shape)
{
    if (shape)
        shape->addRef();
    if (shape_)
        shape_->release();
    shape_ = shape;
}

void UITemplateElement::readAttributes(const FXmlAttributeList& list)
{
    UIViewElement::readAttributes(list);
    readSkinText(list, "background", background);
    readSkinText(list, "shape", shapeName);
    buttons = uint8_t(readSkinFlags(list, "buttons", kTemplateButtons));
    windowStyle = readSkinFlags(list, "style", kWindowStyles);
    readSkinText(list, "help", help);
}

void UITemplateElement::writeAttributes(FXmlAttributeList& list) const
{
    UIViewElement::writeAttributes(list);
    setText(list, "background", background);
    setText(list, "shape", shapeName);
    setFlags(list, "buttons", buttons, kTemplateButtons);
    setFlags(list, "style", windowStyle, kWindowStyles);
    setText(list, "help", help);
}

void UIControlElement::readAttributes(const FXmlAttributeList& list)
{
    UIViewElement::readAttributes(list);
    attributes = std::make_unique<FXmlAttributeList>(list);
}

void UIControlElement::writeAttributes(FXmlAttributeList& list) const
{
    if (attributes)
        copySkinAttributes(*attributes, list);
    if (!list.get("class"))
        list.set("class", "");
}

bool UIControlElement::isValid() const { return !name_.isEmpty() && attributes && attributes->get("class"); }

bool UIControlElement::getControlAttribute(const char* name, CmStr& out) const
{
    const char* text = attributes ? attributes->get(name) : nullptr;
    out = text ? text : "";
    return !out.isEmpty();
}

bool UIControlElement::getControlJust(int32_t& out) const
{
    const char* text = attributes ? attributes->get("just") : nullptr;
    if (!text || !*text)
        return false;
    out = readSkinJustification(*attributes, "just", 0);
    return true;
}

CmStr getSkinAttribute(const UIControlElement* element, const char* name)
{
    CmStr text;
    if (element)
        element->getControlAttribute(name, text);
    return text;
}

void UIGroupViewElement::readAttributes(const FXmlAttributeList& list)
{
    UIViewElement::readAttributes(list);
    style = readSkinFlags(list, "style", kGroupViewStyles);
    if (style == 0)
        style = 0x1;
}

void UIGroupViewElement::writeAttributes(FXmlAttributeList& list) const
{
    UIViewElement::writeAttributes(list);
    setFlags(list, "style", style, kGroupViewStyles);
}

void UIHelpButtonElement::readAttributes(const FXmlAttributeList& list)
{
    UIViewElement::readAttributes(list);
    readSkinText(list, "locator", locator);
}

void UIHelpButtonElement::writeAttributes(FXmlAttributeList& list) const
{
    UIViewElement::writeAttributes(list);
    setText(list, "locator", locator);
}

const char* const UISwitchElement::kEventNames[kEventCount] = {"onMouseover", "onMouseout",  "onMousedown",
                                                               "onMouseup",   "onSwitchon", "onSwitchoff"};

void UISwitchElement::readAttributes(const FXmlAttributeList& list)
{
    UIViewElement::readAttributes(list);
    if (list.get("style"))
        style = readSkinChoice(list, "style", kSwitchChoice) | readSkinFlags(list, "style", kSwitchFlags);
    readSkinText(list, "bitmap", bitmap);
    readSkinText(list, "icon", icon);
    readSkinText(list, "blink", blink);
    for (int32_t i = 0; i < kEventCount; ++i)
        readSkinText(list, kEventNames[i], events[i]);
}

void UISwitchElement::writeAttributes(FXmlAttributeList& list) const
{
    UIViewElement::writeAttributes(list);
    setJoined(list, "style", CmStr(skinChoiceWord(style & 0xFF, kSwitchChoice)), flagsText(style, kSwitchFlags), "|");
    setText(list, "bitmap", bitmap);
    setText(list, "icon", icon);
    setText(list, "blink", blink);
    for (int32_t i = 0; i < kEventCount; ++i)
        setText(list, kEventNames[i], events[i]);
}

bool UISwitchElement::hasEventNames() const
{
    for (const CmStr& name : events)
        if (!name.isEmpty())
            return true;
    return false;
}

void UICheckBoxElement::readAttributes(const FXmlAttributeList& list)
{
    UIViewElement::readAttributes(list);
    if (list.get("style"))
        style = readSkinChoice(list, "style", kCheckBoxChoice) | readSkinFlags(list, "style", kCheckBoxFlags);
    readSkinText(list, "bitmap", bitmap);
}

void UICheckBoxElement::writeAttributes(FXmlAttributeList& list) const
{
    UIViewElement::writeAttributes(list);
    setJoined(list, "style", CmStr(skinChoiceWord(style & 0x1, kCheckBoxChoice)), flagsText(style, kCheckBoxFlags),
              "|");
    setText(list, "bitmap", bitmap);
}

void UIRadioGroupElement::readAttributes(const FXmlAttributeList& list)
{
    UIViewElement::readAttributes(list);
    alignment = readSkinChoice(list, "align", kRadioAlign);
    readSkinText(list, "bitmaps", bitmaps);
    getSkinIntAttribute(list, "spacing", spacing);
}

void UIRadioGroupElement::writeAttributes(FXmlAttributeList& list) const
{
    UIViewElement::writeAttributes(list);
    list.set("align", skinChoiceWord(alignment, kRadioAlign));
    setText(list, "bitmaps", bitmaps);
    setSkinIntAttribute(list, "spacing", spacing);
}

void UIScrollBarElement::readAttributes(const FXmlAttributeList& list)
{
    UIViewElement::readAttributes(list);
    style = readSkinChoice(list, "style", kScrollBarStyles);
    readSkinText(list, "bitmaps", bitmaps);
}

void UIScrollBarElement::writeAttributes(FXmlAttributeList& list) const
{
    UIViewElement::writeAttributes(list);
    list.set("style", skinChoiceWord(style, kScrollBarStyles));
    setText(list, "bitmaps", bitmaps);
}

void UISliderElement::readAttributes(const FXmlAttributeList& list)
{
    UIViewElement::readAttributes(list);
    style = readSkinFlags(list, "style", kSliderStyles) | readSkinFlags(list, "style", kSliderFlags);
    readSkinText(list, "handle", handle);
    readSkinText(list, "background", background);
    getSkinPointAttribute(list, "offset", offset);
    getSkinIntAttribute(list, "defaultval", defaultValue);
    getSkinColorAttribute(list, "stripcolor", stripColor);
}

void UISliderElement::writeAttributes(FXmlAttributeList& list) const
{
    UIViewElement::writeAttributes(list);
    setJoined(list, "style", flagsText(style, kSliderStyles), flagsText(style, kSliderFlags), "|");
    setText(list, "handle", handle);
    setText(list, "background", background);
    setSkinPointAttribute(list, "offset", offset);
    setSkinIntAttribute(list, "defaultval", defaultValue);
    setSkinColorAttribute(list, "stripcolor", stripColor);
}

void UIKnobElement::readAttributes(const FXmlAttributeList& list)
{
    UIViewElement::readAttributes(list);
    readSkinText(list, "bitmap", bitmap);
    if (bitmap.isEmpty()) {
        readSkinText(list, "handle", handle);
        readSkinText(list, "background", background);
        getSkinPointAttribute(list, "offset", offset);
    }
    style = readSkinFlags(list, "style", kKnobStyles);
    getSkinIntAttribute(list, "defaultval", defaultValue);
    if (const char* mode = list.get("knobmode"))
        UControlModes::setKnobMode(int16_t(readSkinChoiceText(mode, kKnobModes)));
}

void UIKnobElement::writeAttributes(FXmlAttributeList& list) const
{
    UIViewElement::writeAttributes(list);
    setText(list, "bitmap", bitmap);
    setText(list, "handle", handle);
    setText(list, "background", background);
    setSkinPointAttribute(list, "offset", offset);
    setFlags(list, "style", style, kKnobStyles);
    setSkinIntAttribute(list, "defaultval", defaultValue);
}

void UITextElement::readAttributes(const FXmlAttributeList& list)
{
    UIViewElement::readAttributes(list);
    style = readSkinFlags(list, "style", kTextStyles) | readSkinFlags(list, "style", extraStyles());
    justification = readSkinFlags(list, "just", kTextJust);
    readBrush(list, background, backgroundColor);
    getSkinIntAttribute(list, "displaywidth", displayWidth);
}

void UITextElement::writeAttributes(FXmlAttributeList& list) const
{
    UIViewElement::writeAttributes(list);
    setJoined(list, "style", flagsText(style, kTextStyles), flagsText(style, extraStyles()), extraSeparator());
    setFlags(list, "just", justification, kTextJust);
    writeBrush(list, background, backgroundColor);
    setSkinIntAttribute(list, "displaywidth", displayWidth);
}

USkinKeywords UIValueBoxElement::extraStyles() const { return kValueBoxStyles; }

void UIValueBoxElement::readAttributes(const FXmlAttributeList& list)
{
    UITextElement::readAttributes(list);
    getSkinIntAttribute(list, "defaultval", defaultValue);
}

void UIValueBoxElement::writeAttributes(FXmlAttributeList& list) const
{
    UITextElement::writeAttributes(list);
    setSkinIntAttribute(list, "defaultval", defaultValue);
}

USkinKeywords UIRationalBoxElement::extraStyles() const { return kRationalStyles; }

void UIUpDownBoxElement::readAttributes(const FXmlAttributeList& list)
{
    UIViewElement::readAttributes(list);
    style = readSkinFlags(list, "style", kUpDownStyles);
}

void UIUpDownBoxElement::writeAttributes(FXmlAttributeList& list) const
{
    UIViewElement::writeAttributes(list);
    setFlags(list, "style", style, kUpDownStyles);
}

USkinKeywords UIOptMenuElement::extraStyles() const { return kOptMenuStyles; }

void UIOptMenuElement::readAttributes(const FXmlAttributeList& list)
{
    UITextElement::readAttributes(list);
    const char* text = list.get("style");
    if (text && std::strstr(text, "nopopdown"))
        style &= ~kPopDown;
    else
        style |= kPopDown;
}

USkinKeywords UIOptToggleElement::extraStyles() const { return kOptToggleStyles; }

void UIImageElement::readAttributes(const FXmlAttributeList& list)
{
    UIViewElement::readAttributes(list);
    readSkinText(list, "bitmap", bitmap);
    style = readSkinChoice(list, "style", kImageStyles);
}

void UIImageElement::writeAttributes(FXmlAttributeList& list) const
{
    UIViewElement::writeAttributes(list);
    setText(list, "bitmap", bitmap);
    list.set("style", skinChoiceWord(style, kImageStyles));
}

void UILabelElement::readAttributes(const FXmlAttributeList& list)
{
    UIViewElement::readAttributes(list);
    justification = readSkinJustification(list, "just", 0x1);
    style = readSkinFlags(list, "style", kLabelStyles);
}

void UILabelElement::writeAttributes(FXmlAttributeList& list) const
{
    UIViewElement::writeAttributes(list);
    writeSkinJustification(list, "just", justification, 0x1);
    setFlags(list, "style", style, kLabelStyles);
}

void UIExpandableElement::readAttributes(const FXmlAttributeList& list)
{
    UIViewElement::readAttributes(list);
    style = readSkinFlags(list, "style", kExpandableStyles);
    readSkinText(list, "expandtemplate", expandTemplate);
    readSkinText(list, "switch-bitmap", switchBitmap);
    readSkinText(list, "switch-icon", switchIcon);
    getSkinPointAttribute(list, "switch-pos", switchPosition);
}

void UIExpandableElement::writeAttributes(FXmlAttributeList& list) const
{
    UIViewElement::writeAttributes(list);
    setFlags(list, "style", style, kExpandableStyles);
    setText(list, "expandtemplate", expandTemplate);
    setText(list, "switch-bitmap", switchBitmap);
    setText(list, "switch-icon", switchIcon);
    setSkinPointAttribute(list, "switch-pos", switchPosition);
}

void UIRowColElement::readAttributes(const FXmlAttributeList& list)
{
    UIViewElement::readAttributes(list);
    style = readSkinFlags(list, "style", kRowColStyles);
    URect spacing;
    if (getSkinRectAttribute(list, "spacing", spacing)) {
        spacing1 = UPoint(spacing.left, spacing.top);
        spacing2 = UPoint(spacing.right, spacing.bottom);
    }
}

void UIRowColElement::writeAttributes(FXmlAttributeList& list) const
{
    UIViewElement::writeAttributes(list);
    setFlags(list, "style", style, kRowColStyles);
    setSkinRectAttribute(list, "spacing", URect(spacing1.x, spacing1.y, spacing2.x, spacing2.y));
}

void UIBitmapScaleElement::readAttributes(const FXmlAttributeList& list)
{
    UIViewElement::readAttributes(list);
    readSkinText(list, "maximum", maximum);
    style = readSkinFlags(list, "style", kBitmapScaleStyles);
    readSkinText(list, "bitmap", bitmap);
    readSkinText(list, "background", background);
    getSkinIntAttribute(list, "segmentsize", segmentSize);
    getSkinPointAttribute(list, "offset", offset);
}

void UIBitmapScaleElement::writeAttributes(FXmlAttributeList& list) const
{
    UIViewElement::writeAttributes(list);
    setText(list, "maximum", maximum);
    setFlags(list, "style", style, kBitmapScaleStyles);
    setText(list, "bitmap", bitmap);
    setText(list, "background", background);
    setSkinIntAttribute(list, "segmentsize", segmentSize);
    setSkinPointAttribute(list, "offset", offset);
}

void UIBitmapDisplayElement::readAttributes(const FXmlAttributeList& list)
{
    UIViewElement::readAttributes(list);
    readSkinText(list, "bitmap", bitmap);
}

void UIBitmapDisplayElement::writeAttributes(FXmlAttributeList& list) const
{
    UIViewElement::writeAttributes(list);
    setText(list, "bitmap", bitmap);
}

void UIDecorElement::readAttributes(const FXmlAttributeList& list)
{
    UIViewElement::readAttributes(list);
    style = readSkinChoice(list, "style", kDecorStyles);
    readBrush(list, background, backgroundColor);
}

void UIDecorElement::writeAttributes(FXmlAttributeList& list) const
{
    UIViewElement::writeAttributes(list);
    list.set("style", skinChoiceWord(style, kDecorStyles));
    writeBrush(list, background, backgroundColor);
}

void UIListBoxElement::readAttributes(const FXmlAttributeList& list)
{
    UIViewElement::readAttributes(list);
    style = readSkinFlags(list, "style", kListBoxStyles) | readSkinFlags(list, "style", kListBoxFlags);
}

void UIListBoxElement::writeAttributes(FXmlAttributeList& list) const
{
    UIViewElement::writeAttributes(list);
    setJoined(list, "style", flagsText(style, kListBoxStyles), flagsText(style, kListBoxFlags), "|");
}

void UIProgressBarElement::readAttributes(const FXmlAttributeList& list)
{
    UIViewElement::readAttributes(list);
    style = readSkinChoice(list, "style", kProgressStyles);
}

void UIProgressBarElement::writeAttributes(FXmlAttributeList& list) const
{
    UIViewElement::writeAttributes(list);
    list.set("style", skinChoiceWord(style, kProgressStyles));
}

} // namespace lumetra
