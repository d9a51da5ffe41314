#include "ui/skin/UIDescription.h"

#include "ui/draw/UBitmap.h"

#include "foundation/object/FClass.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"

#include <deque>

namespace lumetra {

UIDescription::UIDescription() = default;
UIDescription::~UIDescription()
{
    if (getCurrent() == this)
        setCurrent(nullptr);
    for (auto& [name, bitmap] : bitmaps_)
        bitmap->release();
}

namespace {
UIDescription* currentDescription = nullptr;
} // namespace

UIDescription* UIDescription::getCurrent() { return currentDescription; }

void UIDescription::setCurrent(UIDescription* description) { currentDescription = description; }

UBitmap* UIDescription::findBitmap(const char* name) const
{
    if (!name)
        return nullptr;
    for (const auto& [known, bitmap] : bitmaps_)
        if (known == name)
            return bitmap;
    return nullptr;
}

void UIDescription::addBitmap(const char* name, UBitmap* bitmap)
{
    if (!name || !bitmap)
        return;
    bitmap->retain();
    for (auto& [known, held] : bitmaps_)
        if (known == name) {
            held->release();
            held = bitmap;
            return;
        }
    bitmaps_.emplace_back(name, bitmap);
}

void UIDescription::merge(UIDescription* other)
{
    if (!other)
        return;
    for (auto [from, to] : {std::pair{other->root_.getTemplates(), root_.getTemplates()},
                            std::pair{other->root_.getResources(), root_.getResources()}}) {
        const std::vector<UIElement*> moved = from->getChildren();
        for (UIElement* e : moved) {
            from->removeChild(e);
            to->addChild(e);
        }
    }
    other->release();
}

void UIDescription::resolveTemplates()
{
    for (UIElement* e : root_.getTemplates()->getChildren())
        if (e->getKind() == kSkinTemplate)
            e->resolve();
}

bool UIDescription::getHeaderValue(const char* name, CmStr& out)
{
    UIElement* header = root_.getHeader();
    if (auto* info = static_cast<UIInfoElement*>(header->findElement(name, kSkinInfo, false))) {
        out = info->value;
        return true;
    }
    if (auto* bitmap = static_cast<UIBitmapElement*>(header->findElement(name, kSkinBitmap, false))) {
        out = bitmap->path;
        return true;
    }
    return false;
}

UIElement* UIDescription::findViewDescription(const char* name)
{
    return root_.getTemplates()->findElement(name, kSkinTemplate, false);
}

UIElement* UIDescription::findGroup(const char* name)
{
    for (UIElement* e : root_.getTemplates()->getChildren())
        if (UIElement* group = e->findElement(name, kSkinGroup, true))
            return group;
    return nullptr;
}

std::vector<UIElement*> UIDescription::findTemplates(const char* baseName)
{
    std::vector<UIElement*> found;
    if (!baseName || !*baseName)
        return found;
    for (UIElement* e : root_.getTemplates()->getChildren())
        if (e->getKind() == kSkinTemplate && e->hasBaseName(baseName))
            found.push_back(e);
    return found;
}

UIBitmapElement* UIDescription::findBitmapElement(const char* name)
{
    for (UIElement* e : root_.getResources()->getChildren()) {
        const int32_t k = e->getKind();
        if ((k == kSkinBitmap || k == kSkinSection || k == kSkinFilmStrip) && e->getName().compare(name) == 0)
            return static_cast<UIBitmapElement*>(e);
    }
    return nullptr;
}

bool UIDescription::hasSchemeEntries() { return root_.getScheme()->getChildCount() > 0; }

bool UIDescription::getSchemeColor(const char* name, UColor& out)
{
    auto* color = static_cast<UIColorElement*>(root_.getScheme()->findElement(name, kSkinColor, false));
    if (!color)
        return false;
    out.index = color->value.index;
    out.red = color->value.red;
    out.green = color->value.green;
    out.blue = color->value.blue;
    return true;
}

void UIDescription::applySchemeSection()
{
    UScheme* scheme = UScheme::getCurrentScheme();
    UIElement* section = root_.getScheme();
    if (!scheme || section->getChildCount() == 0)
        return;
    std::vector<USkinSchemeEntry> entries;
    std::deque<UFont> fonts; // stable addresses for the entries
    for (UIElement* e : section->getChildren()) {
        USkinSchemeEntry entry;
        entry.name = e->getName().text();
        switch (e->getKind()) {
        case kSkinSize:
            entry.kind = USkinSchemeEntry::kSize;
            entry.value = static_cast<UISizeElement*>(e)->value;
            break;
        case kSkinColor:
            entry.kind = USkinSchemeEntry::kColor;
            entry.color = static_cast<UIColorElement*>(e)->value;
            break;
        case kSkinFont: {
            entry.kind = USkinSchemeEntry::kFont;
            UFont& font = fonts.emplace_back();
            if (static_cast<UIFontElement*>(e)->applyTo(font))
                entry.font = &font;
            break;
        }
        case kSkinCursor:
            entry.kind = USkinSchemeEntry::kCursor;
            break;
        default:
            continue;
        }
        entries.push_back(entry);
    }
    applySkinScheme(scheme, entries.data(), int32_t(entries.size()));
}

UIDescription* newUIDescription() { return new UIDescription; }

void registerDescriptionClasses()
{
    registerClass<UIDescription>(FShared::classRecord(), []() -> CmObject* { return newUIDescription(); });
}

} // namespace lumetra
