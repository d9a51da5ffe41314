#include "ui/skin/UIElement.h"

#include "ui/controls/UControlModes.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UFontDesc.h"
#include "ui/skin/UIViewElement.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UWindowShape.h"
#include "foundation/text/UTranslatedString.h"
#include "platform/raster/Fonts.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {

constexpr const char* kTags[kSkinKindCount] = {
    "unknown", "comment", "skin", "header", "info", "include", "resources", "res", "bitmap", "filmstrip",
    "collection", "section", "cursor", "animation", "fontresource", "shape", "area", "scheme", "color",
    "size", "brush", "pen", "translations", "templates", "frame", "row", "col", "font", "group", "variant",
    "view", "template", "control", "groupview", "button", "helpbutton", "switch", "checkbox", "radiobutton",
    "radiogroup", "scrollbar", "titlebar", "slider", "knob", "text", "edit", "valuebox", "rationalbox",
    "updownbox", "optmenu", "opttoggle", "image", "label", "expandable", "rowcol", "rack", "bitmapscale",
    "bitmapdisplay", "decor", "listbox", "progressbar", "bitmapradiobutton"};

// The base class of each kind; -1 for the root class and the kinds without a class.
constexpr int8_t kBase[kSkinKindCount] = {
    -1, 0, 0, 0, 0, 0, 0, 0, 7, 8,  // 0..9
    0, 8, 7, 0, -1, 0, 0, 0, 0, 0,  // 10..19
    -1, -1, 5, 0, 0, 24, 24, 0, 0, 0, // 20..29
    0, 30, 30, 30, 30, 30, 30, 30, 30, 30, // 30..39
    30, 30, 30, 30, 30, 44, 44, 44, 30, 44, // 40..49
    44, 30, 30, 30, 30, 54, 30, 30, 30, 30, // 50..59
    30, 30};

template <class T>
UIElement* make()
{
    return new T;
}
using Maker = UIElement* (*)();

// Null where a tag has no creatable class.
constexpr Maker kMakers[kSkinKindCount] = {
    nullptr, nullptr, make<UISkinElement>, make<UIHeaderElement>, make<UIInfoElement>,
    make<UIIncludeElement>, make<UIResourcesElement>, nullptr, make<UIBitmapElement>,
    make<UIFilmStripElement>, make<UICollectionElement>, make<UISectionElement>, make<UICursorElement>,
    make<UIAnimationElement>, nullptr, make<UIShapeElement>, make<UIAreaElement>, make<UISchemeElement>,
    make<UIColorElement>, make<UISizeElement>, nullptr, nullptr, make<UITranslationsElement>,
    make<UITemplatesElement>, nullptr, make<UIRowElement>, make<UIColElement>, make<UIFontElement>,
    make<UIGroupElement>, make<UIVariantElement>, make<UIViewElement>, make<UITemplateElement>,
    make<UIControlElement>, make<UIGroupViewElement>, make<UIButtonElement>, make<UIHelpButtonElement>,
    make<UISwitchElement>, make<UICheckBoxElement>, make<UIRadioButtonElement>, make<UIRadioGroupElement>,
    make<UIScrollBarElement>, make<UITitleBarElement>, make<UISliderElement>, make<UIKnobElement>,
    make<UITextElement>, make<UIEditElement>, make<UIValueBoxElement>, make<UIRationalBoxElement>,
    make<UIUpDownBoxElement>, make<UIOptMenuElement>, make<UIOptToggleElement>, make<UIImageElement>,
    make<UILabelElement>, make<UIExpandableElement>, make<UIRowColElement>, make<UIRackElement>,
    make<UIBitmapScaleElement>, make<UIBitmapDisplayElement>, make<UIDecorElement>,
    make<UIListBoxElement>, make<UIProgressBarElement>, make<UIBitmapRadioButtonElement>};

constexpr USkinKeyword kFontStyles[] = {{"bold", 0x1},     {"italic", 0x2}, {"underline", 0x4}, {"condense", 0x10},
                                        {"extend", 0x20}, {"shadow", 0x40}, {"outline", 0x80}};
constexpr USkinKeyword kGroupStyles[] = {
    {"fixedsize", 0x1}, {"hideable", 0x2}, {"dragable", 0x4}, {"remembersize", 0x8}, {"floating", 0x10}};
constexpr USkinKeyword kFrameAlign[] = {{"vertical", 0}, {"horizontal", 1}};
constexpr USkinKeyword kAnimationModes[] = {
    {"once", 0x0}, {"repeat", 0x1}, {"forward", 0x10}, {"backward", 0x20}, {"interrupt", 0x40}};

void setFlags(FXmlAttributeList& list, const char* name, int32_t value, USkinKeywords table)
{
    CmStr text;
    writeSkinFlags(text, value, table);
    list.set(name, text.text());
}

int32_t schemeMetric(int32_t n)
{
    UScheme* scheme = UScheme::getCurrentScheme();
    return scheme ? scheme->getMetric(n) : 0;
}

} // namespace

const char* getSkinTagName(int32_t kind) { return kind >= 0 && kind < kSkinKindCount ? kTags[kind] : nullptr; }

int32_t findSkinTag(const char* tag)
{
    if (tag)
        for (int32_t kind = 0; kind < kSkinKindCount; ++kind)
            if (std::strcmp(kTags[kind], tag) == 0)
                return kind;
    return -1;
}

int32_t getSkinBaseKind(int32_t kind) { return kind >= 0 && kind < kSkinKindCount ? kBase[kind] : -1; }

UIElement* createSkinElement(const char* tag, const FXmlAttributeList& list)
{
    const int32_t kind = findSkinTag(tag);
    if (kind < 0 || !kMakers[kind])
        return nullptr;
    UIElement* element = kMakers[kind]();
    element->readAttributes(list);
    return element;
}

UIElement* createSkinElementByKind(int32_t kind)
{
    if (kind == kSkinComment)
        return new UICommentElement;
    if (kind < 0 || kind >= kSkinKindCount || kind == kSkinSkin || kind == kSkinTemplates || !kMakers[kind])
        return nullptr;
    return kMakers[kind]();
}

// --- UIElement

UIElement::~UIElement()
{
    for (UIElement* child : children_)
        delete child;
}

void UIElement::readNameAndData(const FXmlAttributeList& list)
{
    readSkinText(list, "name", name_);
    readSkinText(list, "data", data_);
}

void UIElement::writeNameAndData(FXmlAttributeList& list) const
{
    list.set("name", name_.text());
    list.set("data", data_.text());
}

void UIElement::readAttributes(const FXmlAttributeList& list) { readNameAndData(list); }

void UIElement::writeAttributes(FXmlAttributeList& list) const { writeNameAndData(list); }

void UIElement::resolve()
{
    for (UIElement* child : children_)
        child->resolve();
}

bool UIElement::isValid() const { return !name_.isEmpty(); }

bool UIElement::isKindOf(int32_t kind) const
{
    if (kind == 0)
        return true;
    for (int32_t k = getKind(); k > 0; k = kBase[k])
        if (k == kind)
            return true;
    return false;
}

void UIElement::addChild(UIElement* child)
{
    child->parent_ = this;
    children_.push_back(child);
}

void UIElement::removeChild(UIElement* child)
{
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end())
        return;
    children_.erase(it);
    child->parent_ = nullptr;
}

UIElement* UIElement::findAncestorOfKind(int32_t kind) const
{
    for (UIElement* e = parent_; e; e = e->parent_)
        if (e->getKind() == kind)
            return e;
    return nullptr;
}

UIElement* UIElement::findElement(const char* name, int32_t kind, bool recursive) const
{
    for (UIElement* child : children_) {
        const int32_t k = child->getKind();
        const bool kindMatches = kind == 0 || (kind == kSkinView ? k >= kSkinView : k == kind);
        if (kindMatches && child->name_.compare(name) == 0)
            return child;
        if (recursive)
            if (UIElement* found = child->findElement(name, kind, true))
                return found;
    }
    return nullptr;
}

CmStr UIElement::getBaseName() const
{
    const int32_t colon = name_.findLastChar(':');
    return colon < 0 ? name_ : name_.mid(0, colon);
}

bool UIElement::hasBaseName(const char* text) const { return getBaseName().compare(text) == 0; }

// --- the kinds

void UICommentElement::readAttributes(const FXmlAttributeList& list) { readSkinText(list, "comment", name_); }

void UICommentElement::writeAttributes(FXmlAttributeList& list) const { list.set("comment", name_.text()); }

UIElement* UISkinElement::getSection(int32_t slot, int32_t kind)
{
    if (sections_[slot])
        return sections_[slot];
    for (UIElement* child : children_)
        if (child->getKind() == kind)
            return sections_[slot] = child;
    UIElement* made = kMakers[kind]();
    addChild(made);
    return sections_[slot] = made;
}

void UISkinElement::setSection(int32_t slot, int32_t kind, UIElement* element)
{
    if (UIElement* old = sections_[slot] ? sections_[slot] : nullptr) {
        removeChild(old);
        delete old;
    }
    (void)kind;
    sections_[slot] = element;
    if (element)
        addChild(element);
}

void UIInfoElement::readAttributes(const FXmlAttributeList& list)
{
    UIElement::readAttributes(list);
    readSkinText(list, "value", value);
}

void UIInfoElement::writeAttributes(FXmlAttributeList& list) const
{
    UIElement::writeAttributes(list);
    list.set("value", value.text());
}

void UIIncludeElement::readAttributes(const FXmlAttributeList& list)
{
    readSkinPath(list, "file", name_);
    readSkinText(list, "condition", condition);
}

void UIIncludeElement::writeAttributes(FXmlAttributeList& list) const
{
    writeSkinPath(list, "file", name_);
    list.set("condition", condition.text());
}

void UIResElement::readAttributes(const FXmlAttributeList& list)
{
    UIElement::readAttributes(list);
    readSkinPath(list, "path", path);
}

void UIResElement::writeAttributes(FXmlAttributeList& list) const
{
    UIElement::writeAttributes(list);
    writeSkinPath(list, "path", path);
}

UIBitmapElement::~UIBitmapElement() { setBitmap(nullptr); }

void UIBitmapElement::setBitmap(UBitmap* bitmap)
{
    if (bitmap_)
        bitmap_->release();
    bitmap_ = bitmap;
}

void UIBitmapElement::readAttributes(const FXmlAttributeList& list)
{
    UIResElement::readAttributes(list);
    hasMask = getSkinColorAttribute(list, "mask", mask);
    int32_t value = 0;
    if (getSkinHexAttribute(list, "alpha", value))
        alpha = int16_t(std::clamp(value, int32_t(INT16_MIN), int32_t(INT16_MAX)));
}

void UIBitmapElement::writeAttributes(FXmlAttributeList& list) const
{
    UIResElement::writeAttributes(list);
    if (hasMask)
        setSkinColorAttribute(list, "mask", mask);
    else
        list.set("mask", "");
    if (alpha == -1)
        list.set("alpha", "");
    else
        setSkinHexAttribute(list, "alpha", alpha, true);
}

void UIFilmStripElement::readAttributes(const FXmlAttributeList& list)
{
    UIBitmapElement::readAttributes(list);
    getSkinHexAttribute(list, "framecount", frameCount);
    getSkinHexAttribute(list, "defaultframe", defaultFrame);
    frameAlign = readSkinChoice(list, "framealign", kFrameAlign);
    getSkinHexAttribute(list, "interval", interval);
    if (interval < 1)
        interval = 100;
}

void UIFilmStripElement::writeAttributes(FXmlAttributeList& list) const
{
    UIBitmapElement::writeAttributes(list);
    setSkinIntAttribute(list, "framecount", frameCount);
    setSkinIntAttribute(list, "defaultframe", defaultFrame);
    list.set("framealign", skinChoiceWord(frameAlign, kFrameAlign));
    setSkinIntAttribute(list, "interval", interval);
}

void UISectionElement::readAttributes(const FXmlAttributeList& list)
{
    UIBitmapElement::readAttributes(list);
    if (!getSkinRectAttribute(list, "rect", rect))
        getSkinSizeAttribute(list, "size", rect);
}

void UISectionElement::writeAttributes(FXmlAttributeList& list) const
{
    UIBitmapElement::writeAttributes(list);
    setSkinRectAttribute(list, "rect", rect);
}

UICollectionElement::~UICollectionElement() { setCollection(nullptr); }

void UICollectionElement::setCollection(UBitmapCollection* collection)
{
    if (collection_)
        collection_->release();
    collection_ = collection;
}

UICursorElement::~UICursorElement() { setCursor(nullptr); }

void UICursorElement::setCursor(UCursor* cursor)
{
    if (cursor_)
        cursor_->release();
    cursor_ = cursor;
}

void UICursorElement::readAttributes(const FXmlAttributeList& list)
{
    const CmStr old(path);
    UIResElement::readAttributes(list);
    if (path.compare(old) != 0)
        setCursor(nullptr);
}

void UIAnimationElement::readAttributes(const FXmlAttributeList& list)
{
    UIElement::readAttributes(list);
    mode = int16_t(readSkinFlags(list, "mode", kAnimationModes));
    attributes = list;
}

void UIAnimationElement::writeAttributes(FXmlAttributeList& list) const
{
    copySkinAttributes(attributes, list);
    if (!list.get("bitmap"))
        list.set("bitmap", "");
    if (!list.get("mode"))
        list.set("mode", "");
}

bool UIAnimationElement::getBitmapName(CmStr& out) const
{
    const char* text = attributes.get("bitmap");
    out = text ? text : "";
    return !out.isEmpty();
}

UIShapeElement::~UIShapeElement()
{
    if (shape_)
        shape_->release();
}

void UIShapeElement::setShape(UCompositeWindowShape* shape)
{
    if (shape_)
        shape_->release();
    shape_ = shape;
    shapeMade_ = true;
}

void UIAreaElement::readAttributes(const FXmlAttributeList& list)
{
    UIElement::readAttributes(list);
    readSkinText(list, "bitmap", bitmapName);
    getSkinPointAttribute(list, "offset", offset);
    attachment = readSkinAttachment(list, "attach");
}

void UIAreaElement::writeAttributes(FXmlAttributeList& list) const
{
    UIElement::writeAttributes(list);
    list.set("bitmap", bitmapName.text());
    setSkinPointAttribute(list, "offset", offset);
    writeSkinAttachment(list, "attach", attachment);
}

void UIColorElement::readAttributes(const FXmlAttributeList& list)
{
    UIElement::readAttributes(list);
    getSkinColorAttribute(list, "value", value);
}

void UIColorElement::writeAttributes(FXmlAttributeList& list) const
{
    UIElement::writeAttributes(list);
    setSkinColorAttribute(list, "value", value);
}

void UISizeElement::readAttributes(const FXmlAttributeList& list)
{
    UIElement::readAttributes(list);
    if (list.get("value")) {
        getSkinIntAttribute(list, "value", value);
        return;
    }
    const int32_t metric = findMetricElement(name_.text());
    if (metric >= 0)
        value = schemeMetric(metric);
}

void UISizeElement::writeAttributes(FXmlAttributeList& list) const
{
    UIElement::writeAttributes(list);
    setSkinIntAttribute(list, "value", value);
}

void UIFrameElement::readAttributes(const FXmlAttributeList& list)
{
    UIElement::readAttributes(list);
    getSkinIntAttribute(list, "width", width);
    getSkinIntAttribute(list, "height", height);
    if (!getSkinIntAttribute(list, "margin", margin))
        margin = schemeMetric(0);
    attachment = readSkinAttachment(list, "attach");
}

void UIFrameElement::writeAttributes(FXmlAttributeList& list) const
{
    UIElement::writeAttributes(list);
    setSkinIntAttribute(list, "width", width);
    setSkinIntAttribute(list, "height", height);
    setSkinIntAttribute(list, "margin", margin);
    writeSkinAttachment(list, "attach", attachment);
}

void UIFontElement::readAttributes(const FXmlAttributeList& list)
{
    UIElement::readAttributes(list);
    readSkinText(list, "face", face);
    getSkinIntAttribute(list, "size", size);
    style = uint16_t(readSkinFlags(list, "style", kFontStyles));
    const char* modeText = list.get("mode");
    mode = modeText && std::strcmp(modeText, "opaque") == 0 ? 1 : 0;
    getSkinColorAttribute(list, "color", color);
}

void UIFontElement::writeAttributes(FXmlAttributeList& list) const
{
    UIElement::writeAttributes(list);
    list.set("face", face.text());
    setSkinIntAttribute(list, "size", size);
    setFlags(list, "style", style, kFontStyles);
    list.set("mode", mode == 1 ? "opaque" : "");
    setSkinColorAttribute(list, "color", color);
}

namespace {

struct FaceSearch {
    std::vector<CmStr> faces;
    static void add(void* context, const char* text, int32_t length)
    {
        static_cast<FaceSearch*>(context)->faces.emplace_back(text, length);
    }
};

} // namespace

bool UIFontElement::applyTo(UFont& font) const
{
    FaceSearch search;
    face.forEachPiece(',', &FaceSearch::add, &search);
    for (const CmStr& name : search.faces)
        if (const UFontDesc* desc = findFontDescExact(name.text())) {
            font = *desc;
            font.setSize(size);
            font.setStyle(int16_t(style));
            font.setMode(mode);
            font.setColor(color);
            return true;
        }
    for (const CmStr& name : search.faces) {
        const int16_t number = raster::fontNumber(name.text());
        if (number != 0) {
            font = UFont(number, raster::fontName(number).c_str(), size, int16_t(style), mode, 1.0f);
            font.setColor(color);
            return true;
        }
    }
    const int32_t schemeFont = findFontElement(name_.text());
    UScheme* scheme = UScheme::getCurrentScheme();
    if (schemeFont < 0 || !scheme)
        return false;
    font = scheme->getFont(schemeFont);
    if (color != UColor(uint32_t(0)))
        font.setColor(color);
    font.setMode(mode);
    return true;
}

bool applySkinFont(const UIElement* element, UFont& font)
{
    const auto* fontElement =
        element ? static_cast<const UIFontElement*>(element->findAncestorOfKind(kSkinFont)) : nullptr;
    return fontElement && fontElement->applyTo(font);
}

void UIGroupElement::readAttributes(const FXmlAttributeList& list)
{
    UIElement::readAttributes(list);
    style = readSkinFlags(list, "style", kGroupStyles);
    readSkinTranslated(list, "title", title);
    if (title.isEmpty() && !name_.isEmpty()) {
        UTranslatedString translated{name_.text()};
        title = CmStr(translated.getText());
    }
    getSkinRectAttribute(list, "sizelimit", sizeLimit);
}

void UIGroupElement::writeAttributes(FXmlAttributeList& list) const
{
    UIElement::writeAttributes(list);
    setFlags(list, "style", style, kGroupStyles);
    list.set("title", title.text());
    setSkinRectAttribute(list, "sizelimit", sizeLimit);
}

void UIVariantElement::readAttributes(const FXmlAttributeList& list) { readSkinText(list, "condition", name_); }

void UIVariantElement::writeAttributes(FXmlAttributeList& list) const { list.set("condition", name_.text()); }

} // namespace lumetra
