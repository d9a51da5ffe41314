/*
 * Answers lookups by name from one skin's element tree, turning bitmap, cursor, collection and
 * shape elements into drawing objects on demand. A lookup finds the element, returns the object it
 * already holds, or else opens the named file through the source, decodes it and stores the result
 * in the element. File paths go through makeSourcePath, so setSource has to come before anything
 * that reads. The scheme part works in two steps, because applySchemeSection passes on whatever
 * cursors are loaded while loadSchemeCursors reads them once a source is set. Objects handed out
 * are borrowed from their elements, except animations, which belong to the caller.
 */
#include "ui/skin/UIDescription.h"

#include "ui/controls/UAnimation.h"
#include "ui/draw/UBitmap.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FFileSystem.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/PathParts.h"
#include "persistence/streams/FStream.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UFilmStrip.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UWindowShape.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

namespace lumetra {

namespace {

// Looked up among the header's bitmaps, so a resource of the same name is not taken for the
// preview.
constexpr const char* kPreviewBitmapName = "Preview-Bitmap";

// Closes a source stream however the reading ends.
class SourceFile {
public:
    // Holds the source without retaining it, so the source has to outlive this object. A null
    // stream is allowed, and the source may then be null too, because the destructor touches it
    // only when there is a stream to close.
    SourceFile(FFileSystem* source, FStream* stream) : source_(source), stream_(stream) {}
    ~SourceFile()
    {
        if (stream_)
            source_->closeFile(stream_);
    }
    // A copy would close the same stream a second time.
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    FStream* get() const { return stream_; }

private:
    FFileSystem* source_;
    FStream* stream_;
};

// A linear scan is enough: getSectionBitmap keeps the list at kMaxSectionChain entries or fewer.
bool isResolving(const std::vector<const UIElement*>& resolving, const UIElement* element)
{
    return std::find(resolving.begin(), resolving.end(), element) != resolving.end();
}

} // namespace

UIDescription::UIDescription() = default;

// The current pointer is not counted, so it is cleared here before it can outlast the object. The
// bitmaps given by addBitmap, the source and the path each give up the one reference held on them;
// the element tree goes afterwards, as a member.
UIDescription::~UIDescription()
{
    if (getCurrent() == this)
        setCurrent(nullptr);
    for (auto& [name, bitmap] : bitmaps_)
        bitmap->release();
    setSource(nullptr, nullptr);
}

namespace {
UIDescription* currentDescription = nullptr;
} // namespace

UIDescription* UIDescription::getCurrent() { return currentDescription; }

void UIDescription::setCurrent(UIDescription* description) { currentDescription = description; }

// Bitmaps given by code win over the skin's own. The two-argument form never looks at them, so
// sections, shapes and animations, which use that form or the elements directly, see only what the
// skin describes.
UBitmap* UIDescription::findBitmap(const char* name)
{
    if (!name)
        return nullptr;
    for (const auto& [known, bitmap] : bitmaps_)
        if (known == name)
            return bitmap;
    return findBitmap(name, true);
}

void UIDescription::addBitmap(const char* name, UBitmap* bitmap)
{
    if (!name || !bitmap)
        return;
    // Retained before the old one is released, so giving the same bitmap again under its name
    // cannot destroy it in between.
    bitmap->retain();
    for (auto& [known, held] : bitmaps_)
        if (known == name) {
            held->release();
            held = bitmap;
            return;
        }
    bitmaps_.emplace_back(name, bitmap);
}

void UIDescription::setSource(FFileSystem* source, const FPath* path)
{
    // A skin's paths are names inside the skin: over the native file system they would be
    // native paths, so it is no source.
    if (dynamic_cast<FNFileSystem*>(source))
        source = nullptr;
    // The new source is retained first: when it is the one already held, releasing first could
    // drop its last reference.
    if (source)
        source->retain();
    if (source_)
        source_->release();
    source_ = source;
    if (path_)
        path_->release();
    path_ = path ? new FPath(*path) : nullptr;
}

bool UIDescription::makeSourcePath(const CmStr& file, FPath& out) const
{
    const std::vector<CmStr> parts = pathParts(file);
    if (parts.empty())
        return false;
    // Refused rather than folded away, and checked for every part, so "images/../x.bmp" fails even
    // though it would stay inside the source.
    for (const CmStr& part : parts)
        if (std::strcmp(part.text(), ".") == 0 || std::strcmp(part.text(), "..") == 0)
            return false;
    // The result is always absolute. With the XML file in "/skin/", "images/a.bmp" gives folder
    // "/skin/images/" and name "a.bmp", while "/images/a.bmp" gives folder "/images/". Without a
    // path, relative names also start at the root.
    std::string folder = "/";
    if (file.text()[0] != '/' && path_) {
        const char* base = path_->getFolder();
        // The folder text already begins with a slash, so a leading one in the base is skipped to
        // avoid doubling it. An empty base adds nothing and leaves "/".
        folder.append(base[0] == '/' ? base + 1 : base);
        if (folder.back() != '/')
            folder += '/';
    }
    // Stops before the last part, which is the file name.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        folder += parts[i].text();
        folder += '/';
    }
    out = FPath(parts.back().text(), folder.c_str(), kPathFile);
    return true;
}

FStream* UIDescription::openSourceFile(const CmStr& file) const
{
    FPath path;
    if (!source_ || !makeSourcePath(file, path))
        return nullptr;
    return source_->openFile(&path, kOpenForReading);
}

void UIDescription::merge(UIDescription* other)
{
    if (!other)
        return;
    for (auto [from, to] : {std::pair{other->root_.getTemplates(), root_.getTemplates()},
                            std::pair{other->root_.getResources(), root_.getResources()}}) {
        // A copy of the list, because removeChild changes the one being walked. Each element
        // leaves its old parent before it joins the new one, and the order is kept.
        const std::vector<UIElement*> moved = from->getChildren();
        for (UIElement* e : moved) {
            from->removeChild(e);
            to->addChild(e);
        }
    }
    // Uses up the caller's reference, so the caller must not touch the other description after the
    // merge.
    other->release();
}

void UIDescription::resolveTemplates()
{
    for (UIElement* e : root_.getTemplates()->getChildren())
        if (e->getKind() == kSkinTemplate)
            e->resolve();
}

// Appends without clearing, so the returned count includes entries the list already had. An
// include with no usable path is dropped before its condition is evaluated.
int32_t UIDescription::collectIncludes(std::vector<FPath>& list)
{
    for (UIElement* e : root_.getHeader()->getChildren()) {
        if (e->getKind() != kSkinInclude)
            continue;
        auto* include = static_cast<UIIncludeElement*>(e);
        FPath path;
        if (include->getFile().isEmpty() || !makeSourcePath(include->getFile(), path))
            continue;
        if (include->condition.isEmpty() || UIWizard::instance().checkCondition(include->condition.text(), nullptr))
            list.push_back(path);
    }
    return int32_t(list.size());
}

int32_t UIDescription::collectTranslations(std::vector<FPath>& list)
{
    for (UIElement* e : root_.getHeader()->getChildren()) {
        FPath path;
        // Translations elements are read through the include element's class, which supplies their
        // file name.
        if (e->getKind() == kSkinTranslations && makeSourcePath(static_cast<UIIncludeElement*>(e)->getFile(), path))
            list.push_back(path);
    }
    return int32_t(list.size());
}

void UIDescription::loadTranslations()
{
    if (!source_)
        return;
    std::vector<FPath> files;
    collectTranslations(files);
    std::string bytes;
    for (FPath& path : files) {
        SourceFile file(source_, source_->openFile(&path, kOpenForReading));
        if (!file.get())
            continue;
        // Read to one byte past the limit instead of trusting a size the file system
        // reports in 32 bits.
        bytes.clear();
        char block[65536];
        int64_t got = 0;
        // The size is tested before each read, so a file of exactly 16777216 bytes gets one more
        // read, which finds the end, and is accepted. One byte more makes the buffer exceed the
        // limit and the file is passed over. The buffer never grows past the limit by more than
        // one block.
        while (int64_t(bytes.size()) <= kMaxTranslationsSize &&
               (got = file.get()->read(block, int64_t(sizeof block))) > 0)
            bytes.append(block, size_t(got));
        // The limit also keeps the size within the 32 bits of the cast.
        if (!bytes.empty() && int64_t(bytes.size()) <= kMaxTranslationsSize)
            UTranslator::instance().addTranslations(bytes.data(), int32_t(bytes.size()));
    }
}

// An info element hides a bitmap of the same name. For a bitmap the value is its file name as
// written in the skin, not a resolved path. When neither exists, the output is left unchanged.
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

// Searches below each child of the templates section in turn, so the first match in document order
// wins.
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
        // All three kinds can be cast to the bitmap element, the base from which getBitmapObject
        // casts down again by kind. Only direct children count, so the bitmaps inside a collection
        // are not found by name here.
        if ((k == kSkinBitmap || k == kSkinSection || k == kSkinFilmStrip) && e->getName().compare(name) == 0)
            return static_cast<UIBitmapElement*>(e);
    }
    return nullptr;
}

UAnimation* UIDescription::createAnimation(const char* name, CmObject* control, UBitmap* animatedBitmap)
{
    if (!name || !*name)
        return nullptr;
    for (UIElement* e : root_.getResources()->getChildren()) {
        if (e->getKind() != kSkinAnimation || e->getName().compare(name) != 0)
            continue;
        auto* element = static_cast<UIAnimationElement*>(e);
        CmStr bitmapName;
        UBitmap* bitmap = element->getBitmapName(bitmapName) ? findBitmap(bitmapName.text(), true) : nullptr;
        // The type check has to precede the cast, because the name may lead to a plain bitmap or a
        // section.
        if (bitmap && bitmap->isA("UFilmStrip")) {
            auto* animation = new UFilmStripAnimation(control, static_cast<UFilmStrip*>(bitmap));
            // Replaces the low byte and keeps the high one: flags 0x0102 with mode 0x0304 become
            // 0x0104.
            animation->setFlags(uint16_t((animation->getFlags() & 0xFF00) | (uint16_t(element->mode) & 0x00FF)));
            return animation;
        }
        // Only the first animation element of this name is considered. If it has no film strip,
        // the name is still tried as a built-in animation.
        break;
    }
    return UAnimation::create(name, control, animatedBitmap);
}

UBitmap* UIDescription::getPreviewBitmap()
{
    auto* e = static_cast<UIBitmapElement*>(root_.getHeader()->findElement(kPreviewBitmapName, kSkinBitmap, false));
    return e ? getBitmapObject(e, true) : nullptr;
}

UBitmap* UIDescription::findBitmap(const char* name, bool keyed)
{
    if (!name || !*name)
        return nullptr;
    UIBitmapElement* e = findBitmapElement(name);
    return e ? getBitmapObject(e, keyed) : nullptr;
}

UBitmap* UIDescription::getBitmapObject(UIBitmapElement* element, bool keyed)
{
    if (!element)
        return nullptr;
    switch (element->getKind()) {
    case kSkinSection:
        return getSectionBitmap(static_cast<UISectionElement*>(element), keyed);
    case kSkinFilmStrip:
        return getFilmStripBitmap(static_cast<UIFilmStripElement*>(element));
    default:
        // Passes true whatever was asked, so the bitmap kept in the element does not depend on who
        // requested it first.
        return loadBitmapElement(element, true);
    }
}

// Returns an object the caller owns: it either goes into an element or is released after a derived
// bitmap has been made from it. Without a source the open gives null and nothing is decoded.
UDIBitmap* UIDescription::decodeBitmapFile(const UIBitmapElement* element, bool keyed)
{
    SourceFile file(source_, openSourceFile(element->path));
    if (!file.get())
        return nullptr;
    auto* bitmap = new UDIBitmap(file.get(), 24);
    // A file that no handler read leaves the bitmap without pixels.
    if (!bitmap->getPixelBase()) {
        bitmap->release();
        return nullptr;
    }
    bitmap->alpha = element->alpha;
    if (keyed && element->hasMask)
        bitmap->setTransparentColor(element->mask);
    return bitmap;
}

UBitmap* UIDescription::loadBitmapElement(UIBitmapElement* element, bool keyed)
{
    if (!element)
        return nullptr;
    // A failed decode stores null, which is the same as not loaded, so the next call reads the
    // file again.
    if (!element->getBitmap())
        element->setBitmap(decodeBitmapFile(element, keyed));
    return element->getBitmap();
}

UBitmap* UIDescription::getSectionBitmap(UISectionElement* element, bool keyed)
{
    if (!element)
        return nullptr;
    // The first successful cut is kept, and later calls get it whatever they pass for keyed.
    if (element->getBitmap())
        return element->getBitmap();
    FPath path;
    // An existing file settles the matter: if it does not decode, the name is not tried as a
    // bitmap element.
    if (source_ && makeSourcePath(element->path, path) && source_->exists(&path)) {
        if (UDIBitmap* whole = decodeBitmapFile(element, keyed)) {
            element->setBitmap(whole->createSubBitmap(element->rect));
            whole->release();
        }
        return element->getBitmap();
    }
    // Sections may name each other: one that leads back to itself cuts nothing.
    if (isResolving(resolving_, element) || int32_t(resolving_.size()) >= kMaxSectionChain)
        return nullptr;
    // The push and the pop must stay paired with no return between them, or the section would
    // count as in progress forever and could not be cut later.
    resolving_.push_back(element);
    UBitmap* base = findBitmap(element->path.text(), keyed);
    resolving_.pop_back();
    if (base)
        element->setBitmap(base->createSubBitmap(element->rect));
    return element->getBitmap();
}

UFilmStrip* UIDescription::getFilmStripBitmap(UIFilmStripElement* element)
{
    if (!element)
        return nullptr;
    if (!element->getBitmap())
        if (UDIBitmap* source = decodeBitmapFile(element, true)) {
            element->setBitmap(new UFilmStrip(source, element->frameCount, element->frameAlign, element->interval,
                                              element->defaultFrame));
            source->release();
        }
    // The cast relies on the element holding a strip, as stored above, so film strip elements
    // should come through here and not through loadBitmapElement.
    return static_cast<UFilmStrip*>(element->getBitmap());
}

UBitmapCollection* UIDescription::makeCollection(UICollectionElement* element)
{
    if (element->getCollection())
        return element->getCollection();
    UBitmapCollection* collection = nullptr;
    for (UIElement* child : element->getChildren()) {
        if (child->getKind() != kSkinBitmap)
            continue;
        // The bitmap also stays in its child element, so the element and the collection each need
        // a reference.
        UBitmap* bitmap = loadBitmapElement(static_cast<UIBitmapElement*>(child), true);
        if (!bitmap)
            continue;
        bitmap->retain(); // the collection's own reference
        // The collection is created from its first bitmap, so none exists when nothing loads, and
        // a later call tries again. With three children of which the second fails, the third takes
        // second place.
        if (collection)
            collection->addBitmap(bitmap);
        else
            collection = new UBitmapCollection(bitmap);
    }
    element->setCollection(collection);
    return collection;
}

UBitmapCollection* UIDescription::getCollection(const char* name)
{
    if (!name || !*name)
        return nullptr;
    auto* e = static_cast<UICollectionElement*>(root_.getResources()->findElement(name, kSkinCollection, false));
    return e ? makeCollection(e) : nullptr;
}

UCursor* UIDescription::loadCursor(UICursorElement* element)
{
    if (element->getCursor())
        return element->getCursor();
    SourceFile file(source_, openSourceFile(element->path));
    if (!file.get())
        return nullptr;
    UCursor* cursor = UCursor::createFromStream(*file.get());
    // A file that is not a cursor gives none.
    if (!cursor->hasHandle()) {
        cursor->release();
        return nullptr;
    }
    element->setCursor(cursor);
    return cursor;
}

UCursor* UIDescription::getCursor(const char* name)
{
    if (!name || !*name)
        return nullptr;
    // A cursor element in the skin decides the result even when its file does not load; the
    // standard cursors are asked only when the skin has no element of that name.
    if (auto* e = static_cast<UICursorElement*>(root_.getResources()->findElement(name, kSkinCursor, false)))
        return loadCursor(e);
    UCursor* named = UCursor::getNamedCursor(name);
    if (named)
        named->release(); // the cursor cache keeps its own
    return named;
}

UCompositeWindowShape* UIDescription::getShape(const char* name)
{
    if (!name || !*name)
        return nullptr;
    auto* e = static_cast<UIShapeElement*>(root_.getResources()->findElement(name, kSkinShape, false));
    if (!e)
        return nullptr;
    // A shape element without children gives what it holds, without building an empty shape.
    if (e->hasShape() || e->getChildCount() == 0)
        return e->getShape();
    auto* shape = new UCompositeWindowShape;
    for (UIElement* child : e->getChildren()) {
        if (child->getKind() != kSkinArea)
            continue;
        auto* area = static_cast<UIAreaElement*>(child);
        UIBitmapElement* bitmapElement = findBitmapElement(area->bitmapName.text());
        // The mask colour is what defines the area, so a bitmap element without one contributes
        // nothing.
        if (!bitmapElement || !bitmapElement->hasMask)
            continue;
        // The mask colour goes to the window shape directly, so no transparent colour is
        // requested. This matters only for sections, since plain bitmaps and film strips are keyed
        // regardless.
        if (UBitmap* bitmap = getBitmapObject(bitmapElement, false))
            shape->addArea(new UWindowShape(bitmap, bitmapElement->mask), int16_t(area->attachment), &area->offset);
    }
    e->setShape(shape);
    return shape;
}

void UIDescription::loadSchemeCursors()
{
    if (!source_)
        return;
    for (UIElement* e : root_.getScheme()->getChildren()) {
        if (e->getKind() != kSkinCursor)
            continue;
        auto* element = static_cast<UICursorElement*>(e);
        if (UCursor* cursor = loadCursor(element))
            if (const int32_t number = UCursor::findCursorName(element->getName().text()); number >= 0)
                UCursor::setThemeCursor(number, cursor);
    }
}

// Results are ignored because the elements keep them, and a failed load does not stop the rest.
// Sections, film strips and shapes are left to their first lookup.
void UIDescription::preloadResources()
{
    for (UIElement* e : root_.getResources()->getChildren())
        switch (e->getKind()) {
        case kSkinCollection:
            makeCollection(static_cast<UICollectionElement*>(e));
            break;
        case kSkinBitmap:
            loadBitmapElement(static_cast<UIBitmapElement*>(e), true);
            break;
        case kSkinCursor:
            loadCursor(static_cast<UICursorElement*>(e));
            break;
        default:
            break;
        }
    getPreviewBitmap();
}

bool UIDescription::hasSchemeEntries() { return root_.getScheme()->getChildCount() > 0; }

// Writes only the index and the three colour channels, and leaves the output alone when the name
// is unknown.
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
    // Entries point at these fonts, and a vector would move them as it grew. Entries and fonts
    // both end with this function, so the pointers are good only during the applySkinScheme call.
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
            // When the element cannot be applied, the entry is still passed on, but without a font
            // set here.
            if (static_cast<UIFontElement*>(e)->applyTo(font))
                entry.font = &font;
            break;
        }
        case kSkinCursor:
            // Read once the description has its source (loadSchemeCursors).
            entry.kind = USkinSchemeEntry::kCursor;
            entry.cursor = static_cast<UICursorElement*>(e)->getCursor();
            break;
        default:
            // Continues the loop, not the switch, so elements of other kinds add no entry.
            continue;
        }
        entries.push_back(entry);
    }
    applySkinScheme(scheme, entries.data(), int32_t(entries.size()));
}

UIDescription* newUIDescription() { return new UIDescription; }

void registerDescriptionClasses()
{
    // The factory lets the class system create a description through its record, with FShared as
    // the parent class.
    registerClass<UIDescription>(FShared::classRecord(), []() -> CmObject* { return newUIDescription(); });
}

} // namespace lumetra
