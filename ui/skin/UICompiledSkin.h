#pragma once
// The compiled skin cache: a skin description tree stored as nested big-endian element
// records, so that a skin, or only its header, is read without parsing XML. A cache lies
// in "Compiled Skins" under a name made from the skin's folder; it is used only while it is
// not older than the skin (and, for an XML skin, than the header's included files) and was
// made for the current interface language. Everything read is outside data: a damaged or
// stale cache gives null and the caller parses the XML.

#include "persistence/files/FPath.h"

#include <cstdint>

namespace lumetra {

class CmStr;
class FStream;
class FXmlAttributeList;
class UColor;
class UDIBitmap;
class UIDescription;
class UIElement;
class UPoint;
class URect;

enum CompiledSkinTag : uint32_t {
    kCompiledSkinMagic = 0x43444955,     // CDIU
    kCompiledSkinHeader = 0x52444853,    // RDHS
    kCompiledSkinResources = 0x43525352, // CRSR
    kCompiledSkinScheme = 0x4D484353,    // MHCS
    kCompiledSkinTemplates = 0x4c504d54, // LPMT
    kCompiledSkinElement = 0x45444F4E,   // EDON
    kCompiledSkinBitmap = 0x504D4252,    // PMBR
};

inline constexpr int32_t kCompiledSkinVersion = 0x00001004;
// A stored text longer than this (terminator included) fails the read.
inline constexpr int32_t kCompiledSkinMaxString = 10000;
// Element records nest at most this deep; a deeper record fails the read.
inline constexpr int32_t kCompiledSkinMaxDepth = 64;

struct UICompiledSkinReader {
    explicit UICompiledSkinReader(FStream* input) : stream(input) {}
    FStream* stream;
    // Armed for XML skins: the cache file's time and the skin's path.
    bool includeCheck = false;
    uint32_t cacheTime = 0;
    FNPath skinPath;
    // The nesting of the record being read.
    int32_t depth = 0;
    // Why the last read failed (untranslated, for logs and tests); empty after a success.
    const char* failure = "";
};

// The cache file's path for a skin: "Compiled Skins/%08X_<name>.compiled" in the support
// folder, the number hashed from the skin's folder text. The folder is made when missing.
FNPath* compiledSkinFile(const FNPath& skinPath);
// The hash behind the file name: h = h * 4 + c + 5000 over the bytes, c a signed byte.
uint32_t compiledSkinHash(const char* folderText);

// The skin's cache when both files exist, the cache is not older than the skin and reads
// whole; else null. One reference for the caller. With headerOnly the read stops after the
// header; a full read replaces the current drawing scheme's skin entries with the cache's.
UIDescription* loadCompiledSkin(const FNPath& skinPath, bool headerOnly);
UIDescription* readCompiledSkin(UICompiledSkinReader& state, bool headerOnly);
UIElement* readCompiledSkinElement(UICompiledSkinReader& state);
bool compiledSkinIncludeIsNewer(UICompiledSkinReader& state, const char* fileName);

// Writes the description (resolved: its views carry their geometry) with the current
// language; false when an element cannot be written or the stream fails.
bool writeCompiledSkin(FStream* stream, UIDescription* description);
bool writeCompiledSkinElement(FStream* stream, const UIElement* element);
// The cache file of the skin written through a temporary file renamed into place; false
// (and nothing left behind) when the folder or the file cannot be written.
bool saveCompiledSkin(const FNPath& skinPath, UIDescription* description);

// The common field types of the records, big-endian.
bool readSkinString(FStream* stream, CmStr& out);
bool writeSkinString(FStream* stream, const CmStr& text);
bool readSkinColor(FStream* stream, UColor& out);
bool writeSkinColor(FStream* stream, const UColor& color);
bool readSkinPoint(FStream* stream, UPoint& out);
bool writeSkinPoint(FStream* stream, const UPoint& point);
bool readSkinRect(FStream* stream, URect& out);
bool writeSkinRect(FStream* stream, const URect& rect);
bool readSkinAttributes(FStream* stream, FXmlAttributeList& out);
bool writeSkinAttributes(FStream* stream, const FXmlAttributeList& list);
// Depths 4, 8, 24 and 32 within the bitmap size limits, and only as many pixel bytes as
// the stream still holds; a new bitmap (one reference) or null.
UDIBitmap* readSkinBitmap(FStream* stream);
bool writeSkinBitmap(FStream* stream, UDIBitmap* bitmap);

} // namespace lumetra
