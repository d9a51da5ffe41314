#include "framework/trees/GTreeInformer.h"

#include "foundation/object/FClass.h"
#include "framework/GModel.h"
#include "framework/GSelection.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeIterator.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

bool highlightText = false;

// The current scheme, or the built-in defaults while none is set.
UScheme& scheme()
{
    if (UScheme* current = UScheme::getCurrentScheme())
        return *current;
    static UScheme* defaults = new UScheme;
    return *defaults;
}

// Scheme elements the tree views read.
constexpr int32_t kSchemeFocusFrame = 20;
constexpr int32_t kSchemeBackground = 24;
constexpr int32_t kSchemeSelection = 26;
constexpr int32_t kSchemeHighlightedText = 27;
constexpr int32_t kSchemeEntryFont = 9;

bool containsIdentical(const CmContainer& list, const CmObject* object)
{
    return list.containsIdentical(object);
}

} // namespace

GTreeInformer::GTreeInformer(GTree* tree, int32_t options) : tree_(tree), options_(options)
{
    resetAppearance();
    if (tree_) {
        tree_->setInformer(this);
        tree_->retain();
    }
}

GTreeInformer::GTreeInformer(const GTreeInformer& other)
    : FShared(other), tree_(other.tree_), dropTarget_(other.dropTarget_), options_(other.options_),
      closedIcon_(other.closedIcon_), openIcon_(other.openIcon_),
      brush_(other.brush_ ? new UBrush(*other.brush_) : nullptr),
      font_(other.font_ ? new UFont(*other.font_) : nullptr)
{
    for (int32_t i = 0; i < kColorCount; ++i)
        colors_[i] = other.colors_[i];
    viewers_.copyFrom(other.viewers_);
    if (tree_)
        tree_->retain();
}

GTreeInformer::~GTreeInformer()
{
    if (tree_) {
        // A clone shares the pointer without being the tree's informer.
        if (tree_->getInformer() == this) {
            tree_->setInformer(nullptr);
            tree_->releaseFetchedChildren();
        }
        tree_->release();
    }
    delete brush_;
    delete font_;
    viewers_.removeAll();
}

void GTreeInformer::addView(UView* viewer)
{
    if (viewer && !viewers_.containsIdentical(viewer))
        viewers_.add(viewer);
}

void GTreeInformer::removeView(UView* viewer) { viewers_.removeObject(viewer); }

UView* GTreeInformer::getView(int32_t index) const { return static_cast<UView*>(viewers_.at(index)); }

// ---------------------------------------------------------------- defaults

bool GTreeInformer::getTitle(CmObject* object, CmStr& title)
{
    if (!object || !object->isA("GModel"))
        return false;
    title = static_cast<GModel*>(object)->getName();
    return true;
}

bool GTreeInformer::setTitle(CmObject*, const char*) { return false; }

int32_t GTreeInformer::getIcon(CmObject* object, bool, CmObject*& icon)
{
    icon = nullptr;
    if (object && object->isA("GModel"))
        icon = static_cast<GModel*>(object)->getIcon();
    return icon ? 1 : 0;
}

bool GTreeInformer::getEntryIcon(GTreeEntry*, bool, CmObject*& icon)
{
    icon = nullptr;
    return false;
}

bool GTreeInformer::drawCell(GTreeEntry*, UDrawDevice*, const URect&, int32_t, int32_t) { return false; }
bool GTreeInformer::getColumns(CmObject*, UColumnList*, bool) { return false; }
bool GTreeInformer::onCellClick(GTreeEntry*, const URect&, int32_t, UView*, int32_t) { return false; }
bool GTreeInformer::setCellValue(GTreeEntry*, int32_t, CmObject*, const URect&) { return false; }
bool GTreeInformer::hasChildren(CmObject*) { return false; }
bool GTreeInformer::isVisible(GTreeEntry*) { return true; }

bool GTreeInformer::getVisibilityKey(uint64_t& key)
{
    key = 0;
    return true;
}
bool GTreeInformer::getChildren(CmObject*, CmContainer&, int32_t&) { return false; }
int32_t GTreeInformer::countChildren(CmObject*, bool) { return -1; }
bool GTreeInformer::insertObjects(CmContainer&, GTreeEntry*) { return false; }
bool GTreeInformer::removeObjects(CmContainer&, CmObject*) { return true; }
bool GTreeInformer::moveObjects(CmContainer&, CmObject*, CmObject*) { return true; }
int32_t GTreeInformer::removeSelection(CmContainer&) { return 0; }

bool GTreeInformer::collectEntries(CmContainer& container, CmContainer& list)
{
    CmIterator* it = container.newIterator();
    while (CmObject* object = it->next())
        list.add(object);
    delete it;
    return true;
}

bool GTreeInformer::canInsert(CmObject*, CmObject*) { return true; }
bool GTreeInformer::canRemove(CmObject*, bool) { return true; }
bool GTreeInformer::canRename(CmObject*) { return true; }
int32_t GTreeInformer::getTitleColumn() { return 0; }

int32_t GTreeInformer::compareEntries(GTreeEntry* a, GTreeEntry* b)
{
    CmStr titleA;
    CmStr titleB;
    if (a->getDataObject())
        getTitle(a->getDataObject(), titleA);
    if (b->getDataObject())
        getTitle(b->getDataObject(), titleB);
    return compareIgnoreCase(titleA.text(), titleB.text());
}

void GTreeInformer::saveSelection(CmContainer&, CmContainer&) {}
uintptr_t GTreeInformer::getEntryKey(GTreeEntry*) { return 0; }
GTreeEntry* GTreeInformer::findEntryByKey(GTreeEntry*, uintptr_t) { return nullptr; }
void GTreeInformer::restoreSelection(GTreeEntry*, GSelection*, CmContainer&) {}
void GTreeInformer::selectionChanged(UView*) {}

// ---------------------------------------------------------------- selection and updates

bool GTreeInformer::getSelection(CmContainer& list, bool dataObjects, UView* viewer)
{
    const int32_t before = list.getCount();
    CmIterator* views = viewers_.newIterator();
    while (CmObject* object = views->next()) {
        auto* view = static_cast<UView*>(object);
        if (viewer && view != viewer)
            continue;
        auto* source = dynamic_cast<GTreeSelectionSource*>(view);
        GSelection* selection = source ? source->getTreeSelection() : nullptr;
        if (!selection || selection->isEmpty())
            continue;
        if (dataObjects) {
            CmIterator* it = selection->newIterator();
            while (CmObject* element = it->next()) {
                // An entry stands for its data object; one without is no object.
                if (element->isTypeOf("GTreeEntry") && static_cast<GTreeEntry*>(element)->getDataObject())
                    element = static_cast<GTreeEntry*>(element)->getDataObject();
                if (!element->isTypeOf("GTreeEntry") && !containsIdentical(list, element))
                    list.add(element);
            }
            delete it;
        } else if (tree_) {
            GTreeIterator walk(tree_, GTreeIterator::kAll);
            while (GTreeEntry* entry = walk.next())
                if (selection->contains(entry) && !containsIdentical(list, entry))
                    list.add(entry);
        }
    }
    delete views;
    return list.getCount() > before;
}

void GTreeInformer::updateEntry(CmObject* entryOrObject, bool redrawNow, bool refetch)
{
    if (!entryOrObject || !tree_)
        return;
    GTreeEntry* entry = entryOrObject->isTypeOf("GTreeEntry") ? static_cast<GTreeEntry*>(entryOrObject)
                                                              : tree_->findEntry(entryOrObject);
    if (!entry)
        return;
    bool moved = false;
    if (refetch && entry->hasFlag(GTreeEntry::kFetched)) {
        entry->setFlags(GTreeEntry::kAboutToRefresh);
        CmIterator* views = viewers_.newIterator();
        while (CmObject* view = views->next())
            view->update(entry, 0);
        delete views;
        entry->clearFlags(GTreeEntry::kAboutToRefresh);
        tree_->refetchChildren(entry);
    } else if ((tree_->getFlags() & GTree::kSortNewEntries) && entry->getParent() &&
               entry->getParent()->hasFlag(GTreeEntry::kSorted)) {
        CmIDLink* next = entry->getNext();
        CmIDLink* previous = entry->getPrevious();
        entry->getParent()->resortChild(tree_, entry);
        moved = entry->getNext() != next || entry->getPrevious() != previous;
    }
    if (moved)
        entry->setFlags(GTreeEntry::kMoved);
    const int32_t hint = (redrawNow ? kHintRedrawNow : 0) | (refetch ? kHintRefetched : 0);
    UWindow* window = nullptr;
    bool wasDeferred = false;
    CmIterator* views = viewers_.newIterator();
    while (CmObject* object = views->next()) {
        auto* view = static_cast<UView*>(object);
        if (redrawNow && !window) {
            window = view->getWindow();
            if (window) {
                wasDeferred = window->isUpdateDeferred();
                window->setUpdateDeferred(true);
            }
        }
        view->update(entry, hint);
    }
    delete views;
    if (redrawNow && window && !wasDeferred) {
        window->setUpdateDeferred(false);
        window->handleUpdateEvent();
    }
    entry->clearFlags(GTreeEntry::kMoved);
}

// ---------------------------------------------------------------- appearance

void GTreeInformer::resetAppearance()
{
    delete brush_;
    brush_ = nullptr;
    delete font_;
    font_ = nullptr;
    closedIcon_ = openIcon_ = nullptr;
    UScheme& s = scheme();
    colors_[kColorFocusFrame] = s.getColor(kSchemeFocusFrame);
    if (colors_[kColorFocusFrame] == s.getColor(kSchemeSelection))
        colors_[kColorFocusFrame] = UColor(12);
    colors_[kColorSelection] = s.getColor(kSchemeSelection);
    colors_[kColorExpander] = UColor(1);
    colors_[kColorDropTarget] = UColor(9);
    colors_[kColorFolderIcon] = UColor(24);
    colors_[kColorLines] = UColor(7);
    colors_[kColorUnused] = UColor(1);
    colors_[kColorColumnSeparator] = UColor(0);
    colors_[kColorHighlightedTitle] = s.getColor(kSchemeHighlightedText);
}

void GTreeInformer::setColor(int32_t item, const UColor& color)
{
    if (item >= 0 && item < kColorCount)
        colors_[item] = color;
}

void GTreeInformer::setFolderIcons(CmObject* closedIcon, CmObject* openIcon)
{
    closedIcon_ = closedIcon;
    openIcon_ = openIcon;
}

void GTreeInformer::setBackgroundBrush(UBrush* brush)
{
    if (brush != brush_)
        delete brush_;
    brush_ = brush;
}

void GTreeInformer::setFont(UFont* font)
{
    if (font != font_)
        delete font_;
    font_ = font;
}

const UBrush& GTreeInformer::getBackgroundBrush() const
{
    return brush_ ? *brush_ : scheme().getBrush(kSchemeBackground);
}

const UFont& GTreeInformer::getFont() const
{
    static UFont* shared = new UFont;
    *shared = font_ ? *font_ : scheme().getFont(kSchemeEntryFont);
    if (highlightText)
        shared->setColor(colors_[kColorHighlightedTitle]);
    return *shared;
}

void GTreeInformer::setHighlightText(bool on) { highlightText = on; }
bool GTreeInformer::isHighlightText() { return highlightText; }

void registerInformerClass()
{
    registerClass<GTreeInformer>(FShared::classRecord(), &createDefaultInstance<GTreeInformer>, 0);
}

} // namespace lumetra
