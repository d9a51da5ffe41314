/*
 * Builds mouse cursors from numbered resources, from cursor files or from a shared arrow, and
 * caches the numbered ones. A cursor's handle_ points at a record held by the cursor itself, by
 * the cached arrow it shares, or by the platform. Lookups by name become theme numbers; a miss in
 * the table loads the resource, stores it and hands out a retained pointer that the caller must
 * release. setThemeCursor swaps table entries, which is how a skin replaces the named cursors. A
 * hook put in place when cursors are cached empties the table at shut-down.
 */
#include "ui/windows/UCursor.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "persistence/streams/FStream.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {

// The position in this table is the theme number, so the order matters: "wait" is 10, and "arrow"
// must stay at 0, where shareArrow looks for it.
const char* const kCursorNames[UCursor::kNamedCount] = {
    "arrow",           "thin-cross",    "beam",           "cross",  "pointhand", "movehand", "size-horizontal",
    "size-vertical",   "split-horizontal", "split-vertical", "wait", "pencil",    "erasor",   "scissor",
    "brush",           "magnifier",     "paint",          "mute",   "speaker",
};

// Number and loader together form the key; the entry holds one reference to its cursor, given up
// in setThemeCursor or releaseAll.
struct CacheEntry {
    int32_t number;
    const UResLoader* loader;
    UCursor* cursor;
};

std::vector<CacheEntry>& cache()
{
    static std::vector<CacheEntry> entries;
    return entries;
}

CacheEntry* findEntry(int32_t number, const UResLoader* loader)
{
    for (CacheEntry& e : cache())
        if (e.number == number && e.loader == loader)
            return &e;
    return nullptr;
}

void addEntry(int32_t number, const UResLoader* loader, UCursor* cursor)
{
    std::vector<CacheEntry>& entries = cache();
    if (entries.size() == entries.capacity())
        entries.reserve(entries.capacity() + UCursor::kCacheGrowth);
    entries.push_back({number, loader, cursor});
}

bool releaseCursorsAtExit()
{
    UCursor::releaseAll();
    return true;
}

bool isListed(const FTerminator* hook)
{
    for (int32_t i = 0; i < FTerminator::getHookCount(); ++i)
        if (FTerminator::getHook(i) == hook)
            return true;
    return false;
}

// A cached cursor installs the shut-down hook unless it is listed: a shut-down that ran
// drops its list, and the cursors cached after it must still be released.
UCursor* cacheNew(int32_t number, const UResLoader* loader, UCursor* cursor)
{
    static std::optional<FTerminator> hook;
    if (!hook || !isListed(&*hook)) {
        hook.reset();
        hook.emplace(&releaseCursorsAtExit, "UCursor");
    }
    addEntry(number, loader, cursor);
    // This reference is the caller's when the cursor was just created, and the table's own when
    // setThemeCursor passes in a cursor that belongs to someone else.
    cursor->retain();
    return cursor;
}

uint16_t bigEndian16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

} // namespace

// --- Objects -----------------------------------------------------------------------------------

UCursor::UCursor() : ref_(UResLoader::kCursor, 0) {}

UCursor::UCursor(int32_t resourceNumber, UResLoader* loader) : ref_(UResLoader::kCursor, resourceNumber, loader)
{
    loadResource();
}

UCursor::UCursor(int32_t number) : ref_(UResLoader::kCursor, number + kNumberedBase) { loadResource(); }

UCursor::UCursor(ArrowTag) : ref_(UResLoader::kCursor, 0) { shareArrow(); }

void UCursor::shareArrow()
{
    // Number 0 is loaded by number, not through shareArrow, so this cannot recurse. The reference
    // kept in shared_ holds the picture alive for handle_ until the destructor releases it, even
    // if the theme arrow is replaced meanwhile.
    shared_ = getThemeCursor(0);
    handle_ = shared_->hasHandle() ? shared_->getHandle() : &ui::arrowCursor();
}

UCursor::UCursor(FStream& stream) : ref_(UResLoader::kCursor, 0)
{
    ui::Cursor record;
    switch (decodeCursorFile(stream, record)) {
    case Decoded::kNone:
        break;
    case Decoded::kArrow:
        shareArrow();
        break;
    case Decoded::kRecord:
        decoded_ = std::make_unique<ui::Cursor>(record);
        handle_ = decoded_.get();
        break;
    }
}

UCursor::~UCursor()
{
    if (resource_ && ref_.getNumber() != 0)
        ref_.release(resource_);
    if (shared_)
        shared_->release();
}

void UCursor::loadResource()
{
    resource_ = ref_.load();
    // The loader refuses records of any other size.
    if (!resource_ || resource_->bytes.size() != size_t(UResLoader::kCursorRecordSize))
        return;
    // Big-endian layout: 16 data rows at bytes 0 to 31, 16 mask rows at 32 to 63, then the hot
    // spot at 64 to 67. Row 3 is read from bytes 6 and 38.
    const uint8_t* p = resource_->bytes.data();
    for (int r = 0; r < 16; ++r) {
        loaded_.data[size_t(r)] = bigEndian16(p + 2 * r);
        loaded_.mask[size_t(r)] = bigEndian16(p + 32 + 2 * r);
    }
    loaded_.hotSpot = raster::Point{int16_t(bigEndian16(p + 64)), int16_t(bigEndian16(p + 66))};
    handle_ = &loaded_;
}

UCursor* UCursor::createStandard() { return new UCursor(ArrowTag{}); }

UCursor* UCursor::createFromStream(FStream& stream) { return new UCursor(stream); }

// --- The cache ---------------------------------------------------------------------------------

UCursor* UCursor::getCursor(int32_t resourceNumber, UResLoader* loader)
{
    if (CacheEntry* e = findEntry(resourceNumber, loader)) {
        e->cursor->retain();
        return e->cursor;
    }
    return cacheNew(resourceNumber, loader, new UCursor(resourceNumber, loader));
}

UCursor* UCursor::getThemeCursor(int32_t number)
{
    if (CacheEntry* e = findEntry(number, nullptr)) {
        e->cursor->retain();
        return e->cursor;
    }
    return cacheNew(number, nullptr, new UCursor(number));
}

int32_t UCursor::findCursorName(const char* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < kNamedCount; ++i)
        if (std::strcmp(kCursorNames[i], name) == 0)
            return i;
    return -1;
}

const char* UCursor::getCursorName(int32_t number)
{
    return number >= 0 && number < kNamedCount ? kCursorNames[number] : nullptr;
}

UCursor* UCursor::getNamedCursor(const char* name)
{
    const int32_t number = findCursorName(name);
    return number < 0 ? nullptr : getThemeCursor(number);
}

void UCursor::setThemeCursor(int32_t number, UCursor* cursor)
{
    std::vector<CacheEntry>& entries = cache();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->number == number && it->loader == nullptr) {
            // The entry is erased before the release, so a destructor that reaches the table finds
            // it consistent. A null cursor just removes the entry, and the next getThemeCursor
            // loads the resource again.
            UCursor* old = it->cursor;
            entries.erase(it);
            old->release();
            break;
        }
    if (cursor)
        cacheNew(number, nullptr, cursor);
}

void UCursor::releaseAll()
{
    // A cursor's destructor may release the arrow it shares, which is cached too: empty
    // the table before releasing.
    std::vector<CacheEntry> entries;
    entries.swap(cache());
    for (CacheEntry& e : entries)
        e.cursor->release();
}

int32_t UCursor::getCacheSize() { return int32_t(cache().size()); }

int32_t UCursor::getCacheCapacity() { return int32_t(cache().capacity()); }

// --- Cursor files ------------------------------------------------------------------------------

UCursor::Decoded UCursor::decodeCursorFile(FStream& stream, ui::Cursor& record)
{
    stream.byteOrder = 0;
    // Measures from the current position to the end, then goes back; image offsets are counted
    // from start, so the cursor data need not begin at position 0.
    const int64_t start = stream.tell();
    const int64_t end = stream.seek(0, kSeekFromEnd);
    if (start < 0 || end < start || stream.seek(start, kSeekFromStart) != start)
        return Decoded::kNone;
    const int64_t size = end - start;
    uint16_t reserved = 0, type = 0, count = 0;
    if (!stream.readUInt16(reserved) || !stream.readUInt16(type) || !stream.readUInt16(count) || reserved != 0 ||
        type != 2)
        return Decoded::kNone;
    // Only the directory entries that the stream holds are read.
    constexpr int64_t kHeader = 6, kEntry = 16, kImageSkip = 48, kMaskBytes = 128;
    // Computed in 64 bits so a large count cannot wrap: two entries need 6 + 32 = 38 bytes.
    if (kHeader + int64_t(count) * kEntry > size)
        return Decoded::kNone;
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t width = 0, height = 0, colours = 0, spare = 0;
        uint16_t hotX = 0, hotY = 0;
        uint32_t imageSize = 0, imageOffset = 0;
        if (!stream.readUInt8(width) || !stream.readUInt8(height) || !stream.readUInt8(colours) ||
            !stream.readUInt8(spare) || !stream.readUInt16(hotX) || !stream.readUInt16(hotY) ||
            !stream.readUInt32(imageSize) || !stream.readUInt32(imageOffset))
            return Decoded::kNone;
        // Only 32 by 32 entries are used and the first one wins; if there is none, the loop ends
        // and the arrow is chosen.
        if (width != 32 || height != 32)
            continue;
        // The masks must lie wholly within the stream.
        if (int64_t(imageOffset) + kImageSkip + 2 * kMaskBytes > size)
            return Decoded::kNone;
        uint8_t xorMask[kMaskBytes], andMask[kMaskBytes];
        if (stream.seek(start + int64_t(imageOffset) + kImageSkip, kSeekFromStart) < 0 ||
            !stream.readBytes(xorMask, kMaskBytes) || !stream.readBytes(andMask, kMaskBytes))
            return Decoded::kNone;
        // Rows are stored bottom first: row r of the picture is stored row 31 - r.
        for (int r = 0; r < 16; ++r) {
            // Four bytes make a row and the first two are read, so the 16 by 16 top left corner is
            // kept: row 0 comes from byte 124, row 15 from byte 64.
            const uint16_t x = bigEndian16(xorMask + (31 - r) * 4);
            const uint16_t a = bigEndian16(andMask + (31 - r) * 4);
            // A clear AND bit sets both the data and the mask bit; a set one leaves data clear and
            // passes the XOR bit to the mask. With a = 0xFF00 and x = 0xF000, data is 0x00FF and
            // mask 0xF0FF.
            record.data[size_t(r)] = uint16_t(~a);
            record.mask[size_t(r)] = uint16_t(x | uint16_t(~a));
        }
        record.hotSpot = raster::Point{int16_t(hotY), int16_t(hotX)};
        return Decoded::kRecord;
    }
    return Decoded::kArrow;
}

// --- UCursorView -------------------------------------------------------------------------------

UCursorView::UCursorView() : UView() {}

UCursorView::UCursorView(const URect& frame, UCursor* cursor, const char* name) : UView(frame, name), cursor_(cursor)
{
    if (cursor_)
        cursor_->retain();
}

UCursorView::~UCursorView()
{
    if (cursor_)
        cursor_->release();
}

bool UCursorView::onMouseEnter(const UPoint&)
{
    // False lets the search in updateMouseOver go on to other views.
    if (!cursor_)
        return false;
    // Each entry adds a reference of its own for setCursor; the one from the constructor stays
    // with the view for its destructor.
    cursor_->retain();
    return setCursor(cursor_);
}

void registerCursorClasses()
{
    registerClass<UCursor>(FShared::classRecord(), &createDefaultInstance<UCursor>);
    registerClass<UCursorView>(UView::classRecord(), &createDefaultInstance<UCursorView>);
    // A skin's "cursor" scheme entries replace the named cursors.
    setSkinCursorHandler([](const char* name, CmObject* cursor) {
        // Unknown names, null objects and objects that are no UCursor are ignored, so a skin
        // cannot empty an entry this way.
        if (const int32_t n = UCursor::findCursorName(name); n >= 0)
            if (auto* c = dynamic_cast<UCursor*>(cursor))
                UCursor::setThemeCursor(n, c);
    });
}

} // namespace lumetra
