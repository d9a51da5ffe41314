/*
 * Supplies a tree view with the titles, icons, cell contents, column layout and sort order for a
 * pool's rows. What a row is follows from its entry's data object: a media descriptor, a region,
 * or none for a folder, and drawing, measuring and comparing all branch on that. The static text
 * builders serve both drawCell and fitColumnWidths, so measured and drawn texts agree. The status
 * bitmaps are shared by all informers and exist between registerColumns and releaseBitmaps; the
 * column prototype that getColumns copies is also stored by registerColumns.
 */
#include "project/pool/PPoolInformer.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "audio/images/AudioImage.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/misc/CmTime.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeIterator.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "project/tracks/waveform/PAudioImageStyle.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/USkinBitmap.h"
#include "ui/windows/UColumnList.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

namespace lumetra {

namespace {

// A row's position in kColumns has to match its Column number, since registerColumns adds the
// columns in this order.
struct ColumnSpec {
    const char* title;
    int32_t width;
    int32_t minWidth;
    int32_t options;
};

// Column options 8 withhold the list's sort option: "Status" and "Image" have no key.
constexpr ColumnSpec kColumns[PPoolInformer::kColumnCount] = {
    {"Media", 150, 50, 0}, {"Used", 35, 10, 0},         {"Status", 50, 50, 8},
    {"Info", 250, 50, 0},  {"Type", 35, 20, 0},         {"Date", 70, 50, 0},
    {"Origin Time", 80, 50, 0}, {"Image", 150, 50, 8}, {"Path", 350, 30, 0},
};

// Same order as the Bitmap enum: registerColumns pairs name and slot by index, so a swapped pair
// would show the wrong picture.
constexpr const char* kBitmapNames[PPoolInformer::kBitmapCount] = {
    "RecordedFile", "ExternFile", "EditedFile", "PoolTrashFolder", "RecordFolderOpen", "RecordFolderClosed",
};

// Named colours of the drawing layer.
constexpr int32_t kFrameColor = 0;
constexpr int32_t kShadeColor = 7;
constexpr int32_t kWaveColor = 9;
constexpr int32_t kTransparentMode = 3;
constexpr int32_t kLeftAligned = 1;
constexpr int32_t kCentred = 0;

// One reference per slot, null before registerColumns and again after releaseBitmaps. Readers
// borrow the pointer and have to cope with null.
USkinBitmap* gBitmaps[PPoolInformer::kBitmapCount] = {};

UScheme* scheme() { return UScheme::getCurrentScheme(); }

// Null for a null entry, a folder row or a region row, so callers can use the result as the test
// for a media row.
PMediaDescriptor* mediaOf(GTreeEntry* entry)
{
    return entry ? dynamic_cast<PMediaDescriptor*>(entry->getDataObject()) : nullptr;
}

PRegionClip* regionOf(GTreeEntry* entry)
{
    return entry ? dynamic_cast<PRegionClip*>(entry->getDataObject()) : nullptr;
}

// The clip's image as it is: the cell never makes one.
void drawWave(PAudioClip* clip, UDrawDevice& device, const URect& inner, double startPixel, double framesPerPixel)
{
    PAudioImage* image = clip->getCurrentImage();
    // An empty clip gives 0 frames per pixel and ends here, before the image is asked to draw at
    // that scale.
    if (!image || clip->getFileStatus() != PMediaDescriptor::kStatusPresent || framesPerPixel <= 0.0)
        return;
    PAudioImageStyle style(1, 1.0);
    style.pen = UPen(kWaveColor);
    device.setPenColor(kWaveColor);
    device.setBrushColor(kWaveColor);
    image->draw(device, inner, startPixel, framesPerPixel, style);
}

// The cell framed, and the rect inside the frame; false when nothing fits inside.
bool frameCell(UDrawDevice& device, const URect& cell, URect& inner)
{
    device.setPenColor(kFrameColor);
    device.frameRect(cell);
    inner = cell;
    inner.inset(1, 1);
    // A cell narrower than its frame has no room for a waveform.
    return inner.getWidth() >= 1;
}

} // namespace

// The base gets the tree, this class holds the pool. The reference taken here is the one the
// destructor gives back.
PPoolInformer::PPoolInformer(PPool* pool) : GTreeInformer(pool ? pool->getTree() : nullptr), pool_(pool)
{
    if (pool_)
        pool_->retain();
}

// The copied pointer needs a retain of its own, because both objects release the pool when they
// are destroyed.
PPoolInformer::PPoolInformer(const PPoolInformer& other) : GTreeInformer(other), pool_(other.pool_), flags_(other.flags_)
{
    if (pool_)
        pool_->retain();
}

PPoolInformer::~PPoolInformer()
{
    if (pool_)
        pool_->release();
}

// A null pool answers false, so a false result does not prove that there is a pool; users of the
// pool test the pointer as well.
bool PPoolInformer::isLibraryPool(const PPool* pool) { return pool && !pool->getRoot() && pool->getOwnWorkingDirectory(); }

// --- Titles and icons ------------------------------------------------------------------------

bool PPoolInformer::getTitle(CmObject* object, CmStr& title)
{
    // The base's title wins if it is not empty; the region's name is the fallback.
    if (GTreeInformer::getTitle(object, title) && !title.isEmpty())
        return true;
    auto* region = dynamic_cast<PRegionClip*>(object);
    if (!region || !region->getRegion())
        return false;
    title = region->getRegion()->getName();
    return true;
}

int32_t PPoolInformer::getIcon(CmObject* object, bool shownOpen, CmObject*& icon)
{
    // Any answer other than 0 from the base is passed on unchanged, so the region bitmap fills in
    // just where the base found no icon.
    const int32_t answer = GTreeInformer::getIcon(object, shownOpen, icon);
    if (answer != 0 || !dynamic_cast<PRegionClip*>(object))
        return answer;
    UIDescription* skin = UIDescription::getCurrent();
    icon = skin ? skin->findBitmap("bmRegionObject") : nullptr;
    return icon ? 1 : 0;
}

// The trash folder has its icon in a library pool too, the record folder does not. The icon is the
// shared bitmap, handed out without an extra reference; while the bitmaps are not loaded the
// answer is false.
bool PPoolInformer::getEntryIcon(GTreeEntry* entry, bool shownOpen, CmObject*& icon)
{
    icon = nullptr;
    if (!pool_ || !entry)
        return false;
    if (entry == pool_->getTrashFolder())
        icon = gBitmaps[kTrashFolder];
    else if (!isLibrary() && entry == pool_->getRecordFolder())
        icon = gBitmaps[shownOpen ? kRecordOpen : kRecordClosed];
    return icon != nullptr;
}

// --- Texts -----------------------------------------------------------------------------------

bool PPoolInformer::getDateText(PMediaDescriptor* item, CmStr& text)
{
    text = "";
    FPath* file = item ? item->getFile(0) : nullptr;
    CmTime modified, created;
    // Both times are fetched, but the text uses the creation time, the same one compareEntries
    // sorts "Date" by.
    if (!file || !FNFileSystem::getNativeFileSystem().getFileTimes(file, &modified, &created))
        return false;
    CmStr date, time;
    created.getDate().toString(date, 1);
    created.toString(time, false);
    text = date;
    text += "   ";
    text += time;
    return true;
}

bool PPoolInformer::getPathText(PMediaDescriptor* item, CmStr& text)
{
    text = "";
    if (!item)
        return false;
    if (item->getFileStatus() != PMediaDescriptor::kStatusPresent && !item->isFileAvailable(0)) {
        text = "???";
        return true;
    }
    auto* file = dynamic_cast<FNPath*>(item->getFile(0));
    CmStr full;
    if (!file || !file->getFullPath(full))
        return false;
    CmStr volume;
    // The volume is optional: without a name the path stands alone. A volume "Audio" and the path
    // "/takes/a.wav" give "[Audio] /takes/a.wav".
    if (FNFileSystem::getNativeFileSystem().getVolumeName(file, volume) && !volume.isEmpty()) {
        text = "[";
        text += volume;
        text += "] ";
    }
    text += full;
    return true;
}

void PPoolInformer::getRegionText(const PRegionClip* region, CmStr& text)
{
    // The end is start plus length, one past the region's last frame: start 48000 and length 96000
    // show as 48000 and 144000.
    const int64_t start = region->getStart(), end = start + region->getLength();
    // The frames keep their 64-bit width: long recordings pass 2^31 frames.
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s %" PRId64 "  %s %" PRId64 " (Frames)", tr("Start Position"), start,
                  tr("End"), end);
    text = buffer;
}

void PPoolInformer::getOriginText(double seconds, CmStr& text)
{
    // A value in the display domain of its own: following the transport would make every
    // drawn cell a dependent of the transport device for the moment it lives.
    const TTime shown(gTransport().getDisplayDomain(), TTime(gSecondsDomain, seconds));
    TTimeValue value(shown, true);
    value.setNoOffset(true);
    value.getText(text);
}

// --- Drawing ---------------------------------------------------------------------------------

void PPoolInformer::drawText(UDrawDevice& device, const char* text, const URect& cell, int32_t alignment, int32_t inset)
{
    device.setFont(getFont());
    device.drawTextInRect(text, cell, alignment, inset);
}

// Returns whether the cell was handled here. The title column is refused, as are rows whose data
// object is neither media nor region. The folder test comes last because a folder is recognised by
// having no data object at all.
bool PPoolInformer::drawCell(GTreeEntry* entry, UDrawDevice* device, const URect& cell, int32_t column, int32_t)
{
    if (!entry || !device || column <= kMedia || column >= kColumnCount)
        return false;
    if (PMediaDescriptor* item = mediaOf(entry))
        return drawMediaCell(item, *device, cell, column);
    if (PRegionClip* region = regionOf(entry))
        return drawRegionCell(region, *device, cell, column);
    if (!entry->getDataObject())
        return drawFolderCell(entry, *device, cell, column);
    return false;
}

// Marks a single row of the table, the record folder, and that in "Status" alone; other folder
// cells report false.
bool PPoolInformer::drawFolderCell(GTreeEntry* entry, UDrawDevice& device, const URect& cell, int32_t column)
{
    if (column != kStatus || !pool_ || isLibrary() || entry != pool_->getRecordFolder())
        return false;
    UFont font = scheme() ? scheme()->getFont(3) : UFont();
    font.setColor(UColor(0));
    device.setFont(font);
    device.drawTextInRect(tr("Record"), cell, kCentred, 0);
    return true;
}

// Fills the strip from left to right with x as the running edge. With cell.left = 100, text starts
// at 103; if it is 6 wide, the first bitmap stands at 114, and if that is 12 wide, the next at
// 129. A present file has no text, so its bitmaps start at 103.
void PPoolInformer::drawStatus(PMediaDescriptor* item, UDrawDevice& device, const URect& cell)
{
    int32_t x = cell.left + kStripStart;
    if (item->getFileStatus() != PMediaDescriptor::kStatusPresent) {
        const char* text = item->canReconstruct() ? tr("reconstructable") : "?";
        drawText(device, text, URect(x, cell.top, cell.right, cell.bottom), kLeftAligned, 0);
        x += device.getTextWidth(text) + kTextStep;
    }
    CmLinkedList bitmaps;
    if (item->isEdited())
        bitmaps.addLast(gBitmaps[kEditedFile]);
    // Being outside the pool folder takes precedence: a recorded item stored elsewhere shows the
    // extern bitmap and not the recorded one.
    if (!item->isInPoolFolder())
        bitmaps.addLast(gBitmaps[kExternFile]);
    else if (item->hasMediaFlag(PMediaDescriptor::kRecorded))
        bitmaps.addLast(gBitmaps[kRecordedFile]);
    item->getStatusBitmaps(bitmaps);
    for (int32_t i = 0; i < bitmaps.getCount(); ++i) {
        auto* bitmap = dynamic_cast<UBitmap*>(bitmaps.at(i));
        // Also skips null entries, which the shared slots contribute while the bitmaps are not
        // loaded.
        if (!bitmap)
            continue;
        // Centres the bitmap vertically; each half is rounded down by itself, so a height of 17
        // and a bitmap of 12 give an offset of 8 - 6 = 2.
        const int32_t top = cell.top + cell.getHeight() / 2 - bitmap->getHeight() / 2;
        device.drawBitmapAt(bitmap, UPoint(x, top), kTransparentMode);
        x += bitmap->getWidth() + kBitmapStep;
    }
    // The list does not own what it holds.
    bitmaps.removeAll();
}

// Cases that break have put their text into the local string and share the draw call at the end;
// the others draw for themselves or return false to leave the cell undrawn.
bool PPoolInformer::drawMediaCell(PMediaDescriptor* item, UDrawDevice& device, const URect& cell, int32_t column)
{
    CmStr text;
    switch (column) {
    case kUsed:
        if (item->getUserCount() < 1)
            return false;
        text.format("%d", int(item->getUserCount()));
        drawText(device, text.text(), URect(cell.left + 3, cell.top, cell.right, cell.bottom), kLeftAligned, 0);
        return true;
    case kStatus:
        drawStatus(item, device, cell);
        return true;
    case kInfo:
        if (!item->getInfoText(text) || text.isEmpty())
            return false;
        break;
    case kType:
        if (!item->getTypeText(text) || text.isEmpty())
            return false;
        break;
    case kDate:
        if (!getDateText(item, text))
            return false;
        break;
    case kOriginTime:
        // A negative time means there is none to show, while 0.0 is a real origin and gets drawn.
        if (item->getOriginTime() < 0.0)
            return false;
        getOriginText(item->getOriginTime(), text);
        break;
    case kImage: {
        auto* clip = dynamic_cast<PAudioClip*>(item);
        if (!clip)
            return false;
        URect inner;
        // Spreads the whole clip over the inner width: 1480000 frames on 148 pixels make 10000
        // frames per pixel. A true result from frameCell guarantees a width of at least 1, so the
        // division has no zero divisor. The cell counts as drawn even if only the frame fitted.
        if (frameCell(device, cell, inner))
            drawWave(clip, device, inner, 0.0, double(clip->getLength()) / inner.getWidth());
        return true;
    }
    case kPath:
        if (!getPathText(item, text) || text.isEmpty())
            return false;
        break;
    default:
        return false;
    }
    drawText(device, text.text(), cell, kLeftAligned, kTextInset);
    return true;
}

bool PPoolInformer::drawRegionCell(PRegionClip* region, UDrawDevice& device, const URect& cell, int32_t column)
{
    CmStr text;
    switch (column) {
    case kInfo:
        getRegionText(region, text);
        break;
    case kOriginTime:
        if (region->getOriginTime() < 0.0)
            return false;
        getOriginText(region->getOriginTime(), text);
        break;
    case kImage: {
        PAudioClip* clip = region->getClip();
        if (!clip)
            return false;
        URect inner;
        if (!frameCell(device, cell, inner))
            return true;
        // The scale comes from the whole clip, not the region, so regions of one clip line up
        // below its waveform. For a clip of 96000 frames on 200 pixels it is 480; a region at
        // 24000 with length 48000 then runs from pixel 50 to 150, with 0 to 50 and 150 to 200
        // shaded.
        const double framesPerPixel = double(clip->getLength()) / inner.getWidth();
        if (framesPerPixel <= 0.0)
            return true;
        const int64_t start = region->getStart(), end = start + region->getLength();
        const int32_t from = inner.left + int32_t(double(start) / framesPerPixel);
        const int32_t to = inner.left + int32_t(double(end) / framesPerPixel);
        // Set before both fills; drawWave changes the brush colour afterwards.
        device.setBrushColor(kShadeColor);
        // The edges are clamped to the inner rect here and below, so a region reaching past its
        // clip does not paint over the frame.
        if (start != 0)
            device.fillRect(URect(inner.left, inner.top, std::min(from, inner.right), inner.bottom));
        if (end != clip->getLength())
            device.fillRect(URect(std::max(to, inner.left), inner.top, inner.right, inner.bottom));
        // A region narrower than a pixel gets no waveform, just the shading around it. The start
        // pixel passed on skips the part of the clip before the region, keeping the wave at its
        // place in the whole.
        const URect own(std::max(from, inner.left), inner.top, std::min(to, inner.right), inner.bottom);
        if (own.getWidth() >= 1)
            drawWave(clip, device, own, double(start) / framesPerPixel, framesPerPixel);
        return true;
    }
    default:
        return false;
    }
    drawText(device, text.text(), cell, kLeftAligned, kTextInset);
    return true;
}

// --- Columns ---------------------------------------------------------------------------------

UColumnList* PPoolInformer::getPrototype()
{
    return dynamic_cast<UColumnList*>(FDefaultPool::getObject(kSection, kColumnKey, "UColumnList", kSectionVersion));
}

void PPoolInformer::registerColumns()
{
    FDefaults* section = FDefaultPool::getSection(kSection, kSectionVersion, true);
    // Builds the default layout only for an empty section, so a layout already in the settings is
    // kept. A change to kColumns therefore has no effect on a filled section of the same version.
    if (section && section->isEmpty()) {
        auto* prototype = new UColumnList(kListOptions);
        for (const ColumnSpec& spec : kColumns)
            prototype->addColumn(spec.width, spec.title, spec.minWidth, spec.options);
        FDefaultPool::setObject(kSection, kColumnKey, prototype, kSectionVersion);
    }
    // The null test lets this run repeatedly without replacing bitmaps that are already shared.
    for (int32_t i = 0; i < kBitmapCount; ++i)
        if (!gBitmaps[i])
            gBitmaps[i] = new USkinBitmap(kBitmapNames[i]);
}

void PPoolInformer::releaseBitmaps()
{
    for (USkinBitmap*& bitmap : gBitmaps)
        if (bitmap) {
            bitmap->release();
            // Clearing the slot keeps a second call from releasing twice and lets registerColumns
            // load the bitmap again.
            bitmap = nullptr;
        }
}

UBitmap* PPoolInformer::getSharedBitmap(int32_t which)
{
    return which >= 0 && which < kBitmapCount ? gBitmaps[which] : nullptr;
}

// Copies the prototype column by column, so the table's list can change without touching the
// stored one. With no prototype the list stays empty and the answer is still true.
bool PPoolInformer::getColumns(CmObject* objectOrEntry, UColumnList* columns, bool)
{
    if (objectOrEntry || !columns)
        return false;
    columns->removeAllColumns();
    if (UColumnList* prototype = getPrototype()) {
        columns->setFlags(prototype->getFlags());
        for (int32_t i = 0; i < prototype->countColumns(); ++i) {
            UColumn* stored = prototype->getColumnAt(i);
            // Added with a width of at least 1, then set to the stored width, so a stored 0 is
            // carried over without being passed to addColumn.
            if (!columns->addColumn(std::max(1, stored->getWidth()), stored->getName().text(), stored->getMinWidth(), 0))
                continue;
            UColumn* added = columns->getColumnAt(columns->countColumns() - 1);
            added->setWidth(stored->getWidth());
            // The number identifies the column whatever its position; drawing, sorting and fitting
            // go by it, so it must be copied along with the width.
            added->setNumber(stored->getNumber());
            added->setFlags(stored->getFlags());
        }
        columns->setSortingColumn(prototype->getSortingColumn());
    }
    return true;
}

// Works in two passes: measure the rows' texts into widths, then apply these to the columns. Needs
// a tree viewer as the first attached view and does nothing without one.
void PPoolInformer::fitColumnWidths()
{
    auto* viewer = dynamic_cast<GTreeViewer*>(getView(0));
    UColumnList* columns = viewer ? viewer->getColumnList() : nullptr;
    if (!columns || !getTree())
        return;
    UScheme* current = scheme();
    const int32_t margin = 2 * (current ? current->getMetric(0) : 0);
    int32_t widths[kColumnCount] = {};
    auto shown = [columns](int32_t number) {
        UColumn* column = columns->findColumn(number);
        return column && column->isShown();
    };
    {
        // The port belongs to this block, so it is gone before any column changes its width.
        UDrawPort port(viewer);
        UDrawDevice* measure = &port;
        measure->setFont(getFont());
        // Keeps the largest width seen. With a margin of 8, texts of 40 and 55 pixels leave 63.
        auto widen = [&](int32_t number, const CmStr& text) {
            if (shown(number) && !text.isEmpty())
                widths[number] = std::max(widths[number], measure->getTextWidth(text.text()) + margin);
        };
        // Rows inside collapsed folders are not measured; a text that appears on expanding may be
        // wider than the fitted column.
        GTreeIterator rows(getTree(), GTreeIterator::kDataOnly | GTreeIterator::kDescend | GTreeIterator::kExpandedOnly);
        while (GTreeEntry* entry = rows.next()) {
            CmStr text;
            if (PMediaDescriptor* item = mediaOf(entry)) {
                if (item->getInfoText(text))
                    widen(kInfo, text);
                if (item->getTypeText(text))
                    widen(kType, text);
                if (getPathText(item, text))
                    widen(kPath, text);
                if (getDateText(item, text))
                    widen(kDate, text);
            } else if (PRegionClip* region = regionOf(entry)) {
                getRegionText(region, text);
                widen(kInfo, text);
            }
        }
        // No row is looked at: the text for one full day stands in for all origin times.
        if (shown(kOriginTime)) {
            CmStr day;
            getOriginText(TTimeValue::kOneDaySeconds, day);
            widths[kOriginTime] = measure->getTextWidth(day.text()) + margin;
        }
    }
    // The list refuses a width below a column's minimum (the tree viewer raises the title
    // column's to what its rows need): such a column goes to its minimum.
    auto fit = [columns](int32_t number, int32_t width) {
        // Looks the column up without a null test, so callers check shown(number) first. A "Type"
        // width of 12 against a minimum of 20 becomes 20.
        columns->setColumnWidth(number, std::max(width, columns->findColumn(number)->getMinWidth()));
    };
    const int32_t fixed[][2] = {{kMedia, kFittedMediaWidth}, {kUsed, kFittedUsedWidth}, {kStatus, kFittedStatusWidth}};
    for (const auto& [number, width] : fixed)
        if (shown(number))
            fit(number, width);
    // A width of 0 means that no row had a text for the column, which then keeps the width it has.
    for (const int32_t number : {kInfo, kType, kDate, kOriginTime, kPath})
        if (shown(number) && widths[number] > 0)
            fit(number, widths[number]);
    columns->announce(0);
}

// --- Sorting ---------------------------------------------------------------------------------

int32_t PPoolInformer::compareEntries(GTreeEntry* a, GTreeEntry* b)
{
    GTreeEntry* parent = a ? a->getParent() : nullptr;
    // The sort column belongs to the parent of the first entry, so both entries are expected to be
    // siblings. Column 0, no parent, or a row that is not media leaves the comparison to the base.
    const int32_t column = parent ? parent->getSortColumn() : 0;
    PMediaDescriptor* first = mediaOf(a);
    PMediaDescriptor* second = mediaOf(b);
    if (column <= kMedia || !first || !second)
        return GTreeInformer::compareEntries(a, b);
    // Compares instead of subtracting: the creation times are unsigned, and a difference such as 1
    // - 2 would wrap to a large value.
    auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    int32_t answer = 0;
    switch (column) {
    case kUsed:
        answer = order(first->getUserCount(), second->getUserCount());
        break;
    // "Info" sorts by length, not by the text the cell shows.
    case kInfo:
        answer = order(first->getLength(), second->getLength());
        break;
    case kType: {
        CmStr x, y;
        first->getTypeText(x);
        second->getTypeText(y);
        // Reduces strcmp's result to -1, 0 or 1. The comparison is case-sensitive, unlike the one
        // by name below.
        answer = order(std::strcmp(x.text(), y.text()), 0);
        break;
    }
    case kDate: {
        auto created = [](PMediaDescriptor* item) {
            FPath* file = item->getFile(0);
            CmTime modified, made;
            // A file whose times cannot be read counts as 0 and so sorts before the dated ones.
            // The file system is asked anew in each comparison.
            if (!file || !FNFileSystem::getNativeFileSystem().getFileTimes(file, &modified, &made))
                return uint32_t(0);
            return made.getValue();
        };
        answer = order(created(first), created(second));
        break;
    }
    case kOriginTime:
        // Items without an origin time hold a negative value and come before those at 0.0.
        answer = order(first->getOriginTime(), second->getOriginTime());
        break;
    case kPath: {
        CmStr x, y;
        getPathText(first, x);
        getPathText(second, y);
        // Equal paths compare equal: no title decides between them.
        return order(std::strcmp(x.text(), y.text()), 0);
    }
    // "Status" and "Image" have no key of their own; the answer stays 0 and the names decide.
    default:
        break;
    }
    if (answer != 0)
        return answer;
    // A media row's title is its name: compared in place, as the base compares titles,
    // without copying both for every comparison.
    return compareIgnoreCase(first->getName().text(), second->getName().text());
}

// Besides the class this prepares the stored prototype and the shared bitmaps, so it has to run
// before a table asks for its columns or icons.
void registerPoolInformerClasses()
{
    registerClass<PPoolInformer>(GTreeInformer::classRecord(), &createDefaultInstance<PPoolInformer>);
    PPoolInformer::registerColumns();
}

void releasePoolInformerBitmaps() { PPoolInformer::releaseBitmaps(); }

} // namespace lumetra
