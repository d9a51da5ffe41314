/*
 * Runs a search over one pool as beginSearch, repeated nextCandidate calls and endSearch, all
 * working on a tree walk that exists only between the first and the last. What the search keeps
 * goes through addResult, which takes a reference for the finder, and the destructor gives these
 * back. The table definition turns a row number into its result and paints it, resolving a region
 * to its clip through the same helper as the name text. openFor is the entry the pool calls
 * through its hooks, and it looks for an open window on the same pool before it builds one.
 */
#include "project/pool/PMediaFinder.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "framework/finder/UFinderView.h"
#include "framework/finder/UFinderWindow.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeIterator.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "persistence/files/FPath.h"
#include "project/pool/PAudioClipFilter.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/skin/UIDescription.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UDesktop.h"

namespace lumetra {

namespace {

constexpr int32_t kLeftAligned = 1;
constexpr int32_t kCopyMode = 3;
constexpr int32_t kWalkFilter = GTreeIterator::kDataOnly | GTreeIterator::kDescend;
constexpr int32_t kColumnOptions = UColumnList::kMovable | UColumnList::kTracksMouse;

// The media item a result shows: the item itself, or a region's clip.
PMediaDescriptor* itemOf(CmObject* result, PRegionClip*& region)
{
    // The region is written on each call, so a null region tells the caller that the result is the
    // item itself. A region may have no clip, so callers test the returned item and not the
    // region.
    region = dynamic_cast<PRegionClip*>(result);
    if (region)
        return region->getClip();
    return dynamic_cast<PMediaDescriptor*>(result);
}

} // namespace

PMediaFinder::PMediaFinder(PPool* pool) : pool_(pool) { addFilter(new PAudioClipFilter(this)); }

// The base is built empty, so the filters must be carried over here. They are cloned because an
// audio filter points back to its finder: a shared one would go on answering to the original.
PMediaFinder::PMediaFinder(const PMediaFinder& other) : UFinder(), pool_(other.pool_)
{
    for (int32_t i = 0; i < other.countFilters(); ++i)
        if (auto* filter = dynamic_cast<CmObjectFilter*>(other.getFilter(i)->clone())) {
            if (auto* audio = dynamic_cast<PAudioClipFilter*>(filter))
                audio->setOwner(this);
            addFilter(filter);
        }
}

PMediaFinder::~PMediaFinder()
{
    // Destruction may come in the middle of a search, before endSearch has deleted the walk.
    delete walk_;
    // The references go while this class still is what took them.
    clearResults();
    releaseDropped();
}

void PMediaFinder::beginSearch(CmObjectFilter*)
{
    // A second start without endSearch drops the old walk first. With no pool or no tree the walk
    // stays null, and nextCandidate then reports the end at once.
    delete walk_;
    walk_ = nullptr;
    if (pool_ && pool_->getTree())
        walk_ = new GTreeIterator(pool_->getTree(), kWalkFilter);
}

void PMediaFinder::endSearch()
{
    delete walk_;
    walk_ = nullptr;
}

CmObject* PMediaFinder::nextCandidate()
{
    if (!walk_)
        return nullptr;
    GTreeEntry* entry = walk_->next();
    return entry ? entry->getDataObject() : nullptr;
}

bool PMediaFinder::addResult(CmObject* object)
{
    if (!object)
        return false;
    // addOwnedResult takes over one reference, so one is added for it here and the caller's own
    // count stays as it was.
    object->retain();
    return addOwnedResult(object);
}

UFinderDef* PMediaFinder::createMatrixDef() { return new UMediaFinderDef(this); }

UColumnList* PMediaFinder::createColumns()
{
    auto* columns = new UColumnList(kColumnOptions);
    // The order of these calls fixes the column numbers that drawCell switches on: 0 name, 1 info,
    // 2 path.
    columns->addColumn(150, tr("Name"), 10, 0);
    columns->addColumn(150, tr("Info"), 10, 0);
    columns->addColumn(300, tr("Path"), 10, 0);
    return columns;
}

UWindow* PMediaFinder::openFor(PPool* pool, UWindow* attachTo)
{
    // The finder of this pool: another pool's (another project's) would search the wrong
    // media, and a file finder's none.
    if (UDesktop* desktop = UDesktop::getDesktop())
        for (int32_t plane = 0; plane < UDesktop::kPlaneCount; ++plane)
            for (UWindow* open : desktop->getWindows(plane)) {
                auto* shown = dynamic_cast<UFinderWindow*>(open);
                UFinderView* view = shown ? shown->getFinderView() : nullptr;
                auto* finder = view ? dynamic_cast<PMediaFinder*>(view->getFinder()) : nullptr;
                if (finder && finder->getPool() == pool) {
                    // An open window is only raised; attachTo plays no part on this path.
                    open->bringToFront();
                    return open;
                }
            }
    auto* finder = new PMediaFinder(pool);
    UFinderWindow* window = finder->openWindow(tr(kWindowTitle), kWindowFlags);
    // The window keeps the finder.
    finder->release();
    // If no window was made, the release above has already given up the reference held here, so
    // there is nothing left to undo.
    if (!window)
        return nullptr;
    window->show();
    if (attachTo)
        attachTo->attachWindow(window);
    return window;
}

// --- The result table -------------------------------------------------------------------

bool UMediaFinderDef::getNameText(CmObject* result, CmStr& text)
{
    PRegionClip* region = nullptr;
    PMediaDescriptor* item = itemOf(result, region);
    if (!item)
        return false;
    text = item->getName();
    // Clip "Drums" with region "Fill" gives "Drums / Fill". A region clip without a region behind
    // it still gets the separator, with nothing after it.
    if (region) {
        text += PMediaFinder::kRegionSeparator;
        text += region->getRegion() ? region->getRegion()->getName() : "";
    }
    return true;
}

bool UMediaFinderDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    if (!finder_ || !port || column < 0 || column > 2)
        return false;
    CmObject* result = resultAt(row);
    PRegionClip* region = nullptr;
    PMediaDescriptor* item = result ? itemOf(result, region) : nullptr;
    if (!item)
        return false;
    URect at(cell.left + 3, cell.top, cell.right - 3, cell.bottom);
    CmStr text;
    switch (column) {
    case 1:
        // A missing text leaves the cell blank but still returns true, since the cell has been
        // dealt with.
        if (item->getInfoText(text))
            port->drawTextInRect(text.text(), at, kLeftAligned, 0);
        return true;
    case 2: {
        FPath* file = item->getFile(0);
        if (file && file->isA("FNPath") && file->getFullPath(text))
            port->drawTextInRect(text.text(), at, kLeftAligned, 0);
        return true;
    }
    default: break;
    }
    UBitmap* icon = nullptr;
    if (region) {
        UIDescription* skin = UIDescription::getCurrent();
        icon = skin ? skin->findBitmap(PMediaFinder::kRegionIcon) : nullptr;
    } else {
        icon = dynamic_cast<UBitmap*>(item->getIcon());
    }
    if (icon) {
        UPoint where(at.left, at.top);
        // Centres the icon by half heights: a cell 20 high and an icon 12 high give 10 - 6, so it
        // moves down 4. An icon as tall as the cell or taller stays at the top edge.
        const int32_t half = at.getHeight() / 2, iconHalf = icon->getHeight() / 2;
        if (half > iconHalf)
            where.y += half - iconHalf;
        port->drawBitmapAt(icon, where, kCopyMode);
        at.left += icon->getWidth() + 3;
    }
    getNameText(result, text);
    port->drawTextInRect(text.text(), at, kLeftAligned, 0);
    return true;
}

// --- Registration -----------------------------------------------------------------------

void registerMediaFinderClasses()
{
    registerClass<PMediaFinder>(UFinder::classRecord(), &createDefaultInstance<PMediaFinder>);
    registerClass<UMediaFinderDef>(UFinderDef::classRecord(), &createDefaultInstance<UMediaFinderDef>);
    // The hooks are read, changed and written back as a whole, so that the ones set by others
    // survive.
    PPoolHooks hooks = PPool::getHooks();
    hooks.openFinder = &PMediaFinder::openFor;
    PPool::setHooks(hooks);
}

} // namespace lumetra
