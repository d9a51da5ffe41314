/*
 * Stores a parsed skin description as a binary cache file and loads it back while it is at least
 * as new as its skin. A file holds magic, version and language, then tagged header, resources,
 * scheme and templates sections, whose elements are nested records. Loading checks the file times
 * and passes a reader state down through the recursive record reader, which leaves the reason for
 * a failure in it. Saving builds the whole image in memory before it touches the file. Each read
 * function mirrors a write function, so the order and width of the fields must change in both
 * together, along with the version.
 */
#include "ui/skin/UICompiledSkin.h"

#include "foundation/text/CmStr.h"
#include "foundation/misc/CmTime.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FSafeSave.h"
#include "persistence/streams/FFileStream.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/raster/PixelMap.h"
#include "platform/raster/Png.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIElement.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace lumetra {

namespace {

constexpr const char* kCacheFolder = "Compiled Skins";

// What the stream still holds from its position; -1 when it cannot tell.
int64_t remainingIn(FStream* stream)
{
    const int64_t position = stream->tell();
    // A stream without a known position gives -1, which callers treat as "unknown" and not as
    // "empty".
    if (position < 0)
        return -1;
    const int64_t end = stream->seek(0, kSeekFromEnd);
    // The position is put back because the caller goes on reading from there.
    stream->seek(position, kSeekFromStart);
    return end < position ? -1 : end - position;
}

bool fail(UICompiledSkinReader& state, const char* why)
{
    state.failure = why;
    return false;
}

// Ends the reading of a record: the half-read element is deleted, and a null reason keeps the one
// that a nested record has already set.
UIElement* refused(UICompiledSkinReader& state, UIElement* element, const char* why)
{
    delete element;
    if (why)
        state.failure = why;
    return nullptr;
}

// Ends the reading of a whole skin: gives up the partly filled description, if there is one yet,
// and returns null so that callers can return the result directly.
UIDescription* failed(UICompiledSkinReader& state, UIDescription* description, const char* why)
{
    if (description)
        description->release();
    state.failure = why;
    return nullptr;
}

// Leaves seconds unchanged on failure, so the value may be used only after true.
bool modificationTime(FNPath& path, uint32_t& seconds)
{
    CmTime time;
    if (!FNFileSystem::getNativeFileSystem().getFileTimes(&path, &time, nullptr))
        return false;
    seconds = time.getValue();
    return true;
}

bool isXmlSkin(FNPath& path) { return std::strcmp(path.getFileType().getExtension(), "xml") == 0; }

// A section's records: the count, then each record added to the section.
bool readSection(UICompiledSkinReader& state, UIElement* section)
{
    int32_t count = 0;
    if (!state.stream->readInt32(count) || count < 0)
        return fail(state, "bad section count");
    // No space is reserved from the count, so a count that is too large simply ends at the first
    // record that cannot be read, with the reason set there.
    for (int32_t i = 0; i < count; ++i) {
        UIElement* element = readCompiledSkinElement(state);
        if (!element)
            return false;
        section->addChild(element);
    }
    return true;
}

bool writeSection(FStream* stream, uint32_t tag, const UIElement* section)
{
    if (!stream->writeUInt32(tag) || !stream->writeInt32(section->getChildCount()))
        return false;
    for (const UIElement* child : section->getChildren())
        if (!writeCompiledSkinElement(stream, child))
            return false;
    return true;
}

} // namespace

// --- field types ----------------------------------------------------------------------------

bool readSkinString(FStream* stream, CmStr& out)
{
    int32_t length = 0;
    // The length is checked before the buffer is made, so a damaged value cannot ask for a huge
    // allocation.
    if (!stream->readInt32(length) || length < 0 || length > kCompiledSkinMaxString)
        return false;
    if (length == 0) {
        out = CmStr();
        return true;
    }
    std::vector<char> bytes(static_cast<size_t>(length));
    if (!stream->readBytes(bytes.data(), length))
        return false;
    // The stored length includes the closing zero: "abc" is the length 4 and four bytes. The last
    // byte is forced to zero so that the text ends inside the buffer whatever the file holds.
    bytes.back() = 0;
    out = bytes.data();
    return true;
}

bool writeSkinString(FStream* stream, const CmStr& text)
{
    if (text.isEmpty())
        return stream->writeInt32(0);
    const int32_t length = text.length() + 1;
    // Measured with the closing zero, just as readSkinString() measures it.
    if (length > kCompiledSkinMaxString)
        return false; // a reader would refuse it
    return stream->writeInt32(length) && stream->writeBytes(text.text(), length);
}

bool readSkinColor(FStream* stream, UColor& out)
{
    // Read into locals first, so out changes only when all three components have arrived.
    uint16_t r = 0, g = 0, b = 0;
    if (!stream->readUInt16(r) || !stream->readUInt16(g) || !stream->readUInt16(b))
        return false;
    out = UColor(r, g, b);
    return true;
}

bool writeSkinColor(FStream* stream, const UColor& color)
{
    return stream->writeUInt16(color.red) && stream->writeUInt16(color.green) && stream->writeUInt16(color.blue);
}

// Reads straight into the fields, so after a failure out may hold one new and one old coordinate;
// readSkinRect() behaves the same way.
bool readSkinPoint(FStream* stream, UPoint& out) { return stream->readInt32(out.x) && stream->readInt32(out.y); }

bool writeSkinPoint(FStream* stream, const UPoint& point)
{
    return stream->writeInt32(point.x) && stream->writeInt32(point.y);
}

bool readSkinRect(FStream* stream, URect& out)
{
    return stream->readInt32(out.left) && stream->readInt32(out.top) && stream->readInt32(out.right) &&
           stream->readInt32(out.bottom);
}

bool writeSkinRect(FStream* stream, const URect& rect)
{
    return stream->writeInt32(rect.left) && stream->writeInt32(rect.top) && stream->writeInt32(rect.right) &&
           stream->writeInt32(rect.bottom);
}

bool readSkinAttributes(FStream* stream, FXmlAttributeList& out)
{
    int32_t count = 0;
    if (!stream->readInt32(count) || count < 0)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        CmStr name, value;
        if (!readSkinString(stream, name) || !readSkinString(stream, value))
            return false;
        // Appending keeps the tag order and repeated names exactly as written. Pairs already in
        // the list stay, and after a failure those read so far remain.
        out.append(name.text(), value.text());
    }
    return true;
}

bool writeSkinAttributes(FStream* stream, const FXmlAttributeList& list)
{
    if (!stream->writeInt32(list.getCount()))
        return false;
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (!writeSkinString(stream, CmStr(list.nameAt(i))) || !writeSkinString(stream, CmStr(list.valueAt(i))))
            return false;
    return true;
}

UDIBitmap* readSkinBitmap(FStream* stream)
{
    int32_t width = 0, height = 0, depth = 0, count = 0;
    if (!stream->readInt32(width) || !stream->readInt32(height) || !stream->readInt32(depth) ||
        !stream->readInt32(count))
        return nullptr;
    // Both sides are bounded before the product is tested, and the product is taken in 64 bits, so
    // neither test can overflow.
    if (width < 1 || height < 1 || width > raster::PixelMap::kMaxExtent || height > raster::PixelMap::kMaxExtent ||
        int64_t(width) * height > raster::kMaxPngPixels)
        return nullptr;
    if (depth != 4 && depth != 8 && depth != 24 && depth != 32)
        return nullptr;
    // Checked before any pixel is made, so that a damaged count costs nothing.
    if (int64_t(count) != int64_t(raster::PixelMap::rowBytesFor(width, depth)) * height)
        return nullptr;
    const int64_t remaining = remainingIn(stream);
    // A stream that cannot tell its remaining size (-1) passes here; a short one is then caught by
    // readBytes().
    if (remaining >= 0 && remaining < count)
        return nullptr;
    auto* bitmap = new UDIBitmap(UPoint(width, height), depth);
    // The pixels are read straight into the bitmap's memory, so its own row size times the height
    // must equal the count, or the read would not fit the buffer. For rows of 12 bytes and a
    // height of 3 the count has to be 36.
    if (!bitmap->getPixelBase() || int64_t(bitmap->getRowBytes()) * height != count ||
        !stream->readBytes(bitmap->getPixelBase(), count)) {
        bitmap->release();
        return nullptr;
    }
    return bitmap;
}

bool writeSkinBitmap(FStream* stream, UDIBitmap* bitmap)
{
    raster::PixelMap* map = bitmap ? bitmap->getPixels() : nullptr;
    if (!map || !bitmap->getPixelBase())
        return false;
    const int64_t count = int64_t(bitmap->getRowBytes()) * map->height();
    // The file holds the byte count as an int32, so a larger bitmap cannot be stored.
    if (count > INT32_MAX)
        return false;
    return stream->writeInt32(map->width()) && stream->writeInt32(map->height()) && stream->writeInt32(map->depth()) &&
           stream->writeInt32(int32_t(count)) && stream->writeBytes(bitmap->getPixelBase(), count);
}

// --- the cache file's place -----------------------------------------------------------------

uint32_t compiledSkinHash(const char* folderText)
{
    uint32_t h = 0;
    // Unsigned arithmetic wraps at 32 bits by design of the type. "A" gives 65 + 5000 = 5065 and
    // "AB" gives 5065 * 4 + 66 + 5000 = 25326. Bytes count as signed, so the result is the same on
    // platforms where plain char is unsigned. A null or empty text gives 0.
    for (const char* p = folderText; p && *p; ++p)
        h = h * 4 + uint32_t(int32_t(int8_t(*p))) + 5000;
    return h;
}

FNPath* compiledSkinFile(const FNPath& skinPath)
{
    CmStr folder;
    skinPath.copyFolder(folder);
    char prefix[16];
    // The folder hash goes in front of the name so that skins with equal file names in different
    // folders get separate cache files. A folder text that hashes to 25326 gives "000062EE_". The
    // loader and the saver both take the name from here, so a changed formula no longer finds
    // existing files.
    std::snprintf(prefix, sizeof prefix, "%08X_", compiledSkinHash(folder.text()));
    CmStr name(prefix);
    name += skinPath.getName();
    name += ".compiled";
    // The caller has to release the path.
    return new FNPath(name.text(), FNPath::kSupportFolder, kPathFile, kCacheFolder, true);
}

// --- reading --------------------------------------------------------------------------------

bool compiledSkinIncludeIsNewer(UICompiledSkinReader& state, const char* fileName)
{
    FNPath include(state.skinPath);
    // Only the name is replaced, so the include is looked up in the skin's own folder.
    include.setName(fileName);
    uint32_t seconds = 0;
    // An include that is missing, or whose time cannot be read, does not count as newer, and
    // neither does one with the same time as the cache.
    return FNFileSystem::getNativeFileSystem().exists(&include) && modificationTime(include, seconds) &&
           seconds > state.cacheTime;
}

// Reads one record: tag, kind, the element's own data, the child count and then the children by
// recursion. Returns an element that the caller takes over, or null with state.failure set.
UIElement* readCompiledSkinElement(UICompiledSkinReader& state)
{
    FStream* stream = state.stream;
    uint32_t tag = 0;
    int32_t kind = 0;
    if (!stream->readUInt32(tag) || tag != kCompiledSkinElement)
        return refused(state, nullptr, "no element record");
    // Bounds the recursion, and with it the stack, for files whose records nest without end. The
    // outermost record has depth 0.
    if (state.depth >= kCompiledSkinMaxDepth)
        return refused(state, nullptr, "records nest too deep");
    if (!stream->readInt32(kind))
        return refused(state, nullptr, "file ends in a record");
    UIElement* element = createSkinElementByKind(kind);
    if (!element)
        return refused(state, nullptr, "element kind without a class");
    // A record the parser would refuse (a film strip without frames) is refused here too,
    // since the builder relies on what the parser checks.
    if (!element->readBinary(stream) || !element->isValid())
        return refused(state, element, "bad element data");
    int32_t count = 0;
    if (!stream->readInt32(count))
        return refused(state, element, "file ends in a record");
    // Raised only around the children and lowered again even when one fails, because the loop is
    // left with break and not with return.
    ++state.depth;
    for (int32_t i = 0; i < count; ++i) {
        UIElement* child = readCompiledSkinElement(state);
        if (!child)
            break;
        element->addChild(child);
    }
    --state.depth;
    // A failing child has told why already.
    if (element->getChildCount() != count)
        return refused(state, element, count < 0 ? "bad child count" : nullptr);
    return element;
}

UIDescription* readCompiledSkin(UICompiledSkinReader& state, bool headerOnly)
{
    FStream* stream = state.stream;
    // The state is reset here, so an earlier failure or depth does not carry over into this read.
    state.failure = "";
    state.depth = 0;
    uint32_t magic = 0;
    int32_t version = 0;
    if (!stream->readUInt32(magic) || magic != kCompiledSkinMagic || !stream->readInt32(version) ||
        version != kCompiledSkinVersion)
        return failed(state, nullptr, "not a compiled skin of this version");
    CmStr language;
    if (!readSkinString(stream, language))
        return failed(state, nullptr, "no language");
    // The writer stores the translator's language at that time; a cache from another language is
    // refused, and the caller gets no description from it.
    if (language.compare(UTranslator::instance().getLanguage()) != 0)
        return failed(state, nullptr, "made for another language");

    auto* description = new UIDescription;
    UISkinElement* root = description->getRoot();
    // A tag that differs means that its section is absent (its 4 bytes are spent); a file
    // that ends where a tag belongs was cut short, and a whole read that leaves bytes over
    // took something else for its sections: both fail rather than give half a skin.
    uint32_t tag = 0;
    if (!stream->readUInt32(tag))
        return failed(state, description, "file ends before the header");
    if (tag == kCompiledSkinHeader) {
        UIElement* header = readCompiledSkinElement(state);
        // The reason is passed through unchanged, since the record reader has already set it.
        if (!header)
            return failed(state, description, state.failure);
        root->setHeader(header);
        // Runs before the header-only return, so a stale include is noticed in both kinds of read.
        if (state.includeCheck)
            for (UIElement* child : header->getChildren())
                if (child->getKind() == kSkinInclude &&
                    compiledSkinIncludeIsNewer(state, static_cast<UIIncludeElement*>(child)->getFile().text()))
                    return failed(state, description, "an included file is newer");
    }
    // A header-only read stops here: it leaves the current scheme alone and does not look at the
    // remaining bytes.
    if (headerOnly)
        return description;
    if (!stream->readUInt32(tag))
        return failed(state, description, "file ends before the resources");
    // With another tag the condition is false at once and no section is read; the next tag is then
    // expected right after this one.
    if (tag == kCompiledSkinResources && !readSection(state, root->getResources()))
        return failed(state, description, state.failure);
    if (!stream->readUInt32(tag))
        return failed(state, description, "file ends before the scheme");
    if (tag == kCompiledSkinScheme) {
        UIElement* scheme = readCompiledSkinElement(state);
        if (!scheme)
            return failed(state, description, state.failure);
        root->setScheme(scheme);
        if (UScheme* current = UScheme::getCurrentScheme()) {
            // The reset comes first so that colours set by a previous skin do not show through
            // where this scheme section sets none.
            resetScheme(current);
            description->applySchemeSection();
        }
    }
    if (!stream->readUInt32(tag))
        return failed(state, description, "file ends before the templates");
    if (tag == kCompiledSkinTemplates && !readSection(state, root->getTemplates()))
        return failed(state, description, state.failure);
    // An unknown remainder (-1) is accepted; only bytes that are known to be left over fail the
    // read.
    if (remainingIn(stream) > 0)
        return failed(state, description, "bytes left after the templates");
    return description;
}

// Returns null for a missing, outdated or unreadable cache alike; the reason stays in the local
// reader state. The caller owns a returned description.
UIDescription* loadCompiledSkin(const FNPath& skinPath, bool headerOnly)
{
    FNFileSystem& system = FNFileSystem::getNativeFileSystem();
    FNPath* cache = compiledSkinFile(skinPath);
    FNPath skin(skinPath);
    UIDescription* description = nullptr;
    uint32_t skinTime = 0, cacheTime = 0;
    // Existence is tested before the times are asked for. Equal times count as up to date, as they
    // are compared in whole seconds.
    if (system.exists(&skin) && system.exists(cache) && modificationTime(skin, skinTime) &&
        modificationTime(*cache, cacheTime) && skinTime <= cacheTime) {
        if (FStream* stream = system.openFile(cache, kOpenForReading)) {
            UICompiledSkinReader state(stream);
            // Only XML skins have their included files checked against the cache time; for other
            // skins the time of the skin file alone decides.
            if (isXmlSkin(skin)) {
                state.includeCheck = true;
                state.cacheTime = cacheTime;
                state.skinPath = skin;
            }
            description = readCompiledSkin(state, headerOnly);
            system.closeFile(stream);
        }
    }
    cache->release();
    return description;
}

// --- writing --------------------------------------------------------------------------------

bool writeCompiledSkinElement(FStream* stream, const UIElement* element)
{
    // The order is the one readCompiledSkinElement() expects. The kind must be one that
    // createSkinElementByKind() knows, or the record is refused on loading.
    if (!stream->writeUInt32(kCompiledSkinElement) || !stream->writeInt32(element->getKind()) ||
        !element->writeBinary(stream) || !stream->writeInt32(element->getChildCount()))
        return false;
    for (const UIElement* child : element->getChildren())
        if (!writeCompiledSkinElement(stream, child))
            return false;
    return true;
}

bool writeCompiledSkin(FStream* stream, UIDescription* description)
{
    if (!stream || !description)
        return false;
    UISkinElement* root = description->getRoot();
    // The chain runs from left to right, which fixes the file order, and stops at the first failed
    // write. All four section tags are written, even for empty sections. The root must have a
    // header and a scheme, because both are written without a null test.
    return stream->writeUInt32(kCompiledSkinMagic) && stream->writeInt32(kCompiledSkinVersion) &&
           writeSkinString(stream, CmStr(UTranslator::instance().getLanguage())) &&
           stream->writeUInt32(kCompiledSkinHeader) && writeCompiledSkinElement(stream, root->getHeader()) &&
           writeSection(stream, kCompiledSkinResources, root->getResources()) &&
           stream->writeUInt32(kCompiledSkinScheme) && writeCompiledSkinElement(stream, root->getScheme()) &&
           writeSection(stream, kCompiledSkinTemplates, root->getTemplates());
}

bool saveCompiledSkin(const FNPath& skinPath, UIDescription* description)
{
    auto* memory = new FMemoryStream;
    // Written to memory first, so a skin that cannot be stored completely never reaches the
    // existing cache file. A null description ends here with false.
    bool written = writeCompiledSkin(memory, description);
    FNPath* cache = compiledSkinFile(skinPath);
    if (written)
        written = saveFileSafely(cache->nativePath(), [memory](FFileStream& file) {
            return file.writeBytes(memory->getBuffer(), memory->getSize());
        });
    cache->release();
    // Released only after the save, because the callback reads from this buffer.
    memory->release();
    return written;
}

} // namespace lumetra
