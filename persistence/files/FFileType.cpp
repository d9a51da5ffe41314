/*
 * Describes kinds of file and keeps a process-wide list of them. The main constructor and the
 * setters lower-case extensions and MIME types, so matches can compare bytes exactly. findType
 * builds a temporary type from a key and runs matches against the registered types in order.
 * Content probes form a second list, asked in turn with a file's first bytes. Types are stored
 * either through an archive or as named attributes.
 */
#include "persistence/files/FFileType.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"

#include <memory>
#include <vector>

namespace lumetra {

namespace {

// Lower-cases A to Z only: the texts are in the application's 8-bit encoding.
CmStr lowered(const char* text)
{
    // Null becomes an empty text, which lets the constructor pass on its optional arguments
    // unchecked.
    CmStr value(text ? text : "");
    const int32_t length = value.length();
    for (int32_t i = 0; i < length; ++i) {
        const char c = value[i];
        // One character replaces one, so the length taken before the loop stays right.
        if (c >= 'A' && c <= 'Z')
            value.replace(i, 1, char(c - 'A' + 'a'), 1);
    }
    return value;
}

bool sameText(const CmStr& a, const CmStr& b) { return a.compare(b) == 0; }

// Filled by start-up hooks on the main thread and only read afterwards: no lock.
struct Registry {
    // Each type has its own allocation, so pointers already handed out stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<FFileType>> types;
    std::vector<FFileType::Probe> probes;
};

Registry& registry()
{
    static auto* instance = new Registry; // never destroyed: types are looked up until exit
    return *instance;
}

} // namespace

FFileType::FFileType(const char* description, const char* macType, const char* extension,
                     const char* altExtension, const char* mimeType, const char* altMimeType)
    : macType_(macTypeOf(macType)),
      extension_(lowered(extension)),
      altExtension_(lowered(altExtension)),
      mimeType_(lowered(mimeType)),
      altMimeType_(lowered(altMimeType)),
      description_(description ? description : "")
{
}

FFileType::FFileType(uint32_t macType) : macType_(macType) {}

uint32_t FFileType::macTypeOf(const char* text)
{
    if (!text)
        return 0;
    uint32_t code = 0;
    bool ended = false;
    // The flag also stops the loop from reading beyond the terminator of a short text. "PDF" gives
    // 0x50444600. Going through unsigned char keeps bytes above 127 from spreading sign bits over
    // the code.
    for (int i = 0; i < 4; ++i) {
        // Bytes after the terminator count as zero.
        const unsigned char c = ended ? 0 : static_cast<unsigned char>(text[i]);
        ended = ended || c == 0;
        code = (code << 8) | c;
    }
    return code;
}

bool FFileType::isValid()
{
    // A description or an alternative MIME type alone does not make a type valid.
    return !extension_.isEmpty() || !altExtension_.isEmpty() || !mimeType_.isEmpty() || macType_ != 0;
}

bool FFileType::matches(const FFileType& other) const
{
    // Empty fields never match, otherwise two blank types would be equal. Different extensions do
    // not settle the matter: "jpg" and "jpeg" still match when both carry the same Mac type.
    if (!extension_.isEmpty() && !other.extension_.isEmpty() && sameText(extension_, other.extension_))
        return true;
    if (macType_ != 0 && other.macType_ != 0 && macType_ == other.macType_)
        return true;
    if (!altExtension_.isEmpty() && !other.altExtension_.isEmpty())
        return sameText(altExtension_, other.altExtension_);
    return false;
}

bool FFileType::isEqual(const CmObject* other) const
{
    // The class check must come before the cast, which is unchecked.
    if (!other || !other->isA("FFileType"))
        return false;
    return matches(*static_cast<const FFileType*>(other));
}

void FFileType::setExtension(const char* extension) { extension_ = lowered(extension); }
void FFileType::setAltExtension(const char* extension) { altExtension_ = lowered(extension); }

void FFileType::setMimeTypes(const char* mimeType, const char* altMimeType)
{
    mimeType_ = lowered(mimeType);
    altMimeType_ = lowered(altMimeType);
}

bool FFileType::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // Writing stops at the first failure. The order of the records is the format, so read must
    // take them in the same order.
    return stream && stream->writeInt32(static_cast<int32_t>(macType_)) && extension_.write(archive) &&
           altExtension_.write(archive) && description_.write(archive);
}

bool FFileType::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t macType = 0;
    if (!stream || !stream->readInt32(macType))
        return false;
    macType_ = static_cast<uint32_t>(macType);
    // The Mac type is already replaced at this point, so a failure in a later text leaves the
    // object partly loaded.
    return extension_.read(archive) && altExtension_.read(archive) && description_.read(archive);
}

bool FFileType::saveAttributes(FAttributes& attributes)
{
    // Going through int32_t makes codes with the top bit set negative: 0xFFFFFFFF is stored as -1.
    attributes.setInt("MacType", int64_t(int32_t(macType_)));
    attributes.setString("DosType", extension_, true);
    attributes.setString("UnixType", altExtension_, true);
    attributes.setString("Name", description_, true);
    return true;
}

bool FFileType::loadAttributes(FAttributes& attributes)
{
    uint32_t macType;
    if (attributes.getUInt32("MacType", macType))
        macType_ = macType;
    if (const char* text = attributes.getCString("DosType"))
        extension_ = text;
    if (const char* text = attributes.getCString("UnixType"))
        altExtension_ = text;
    if (const char* text = attributes.getCString("Name"))
        description_ = text;
    return true;
}

const FFileType* FFileType::registerType(const FFileType& type)
{
    // Duplicates are not checked for; findType answers the one registered earlier. The pointer is
    // good until the registry is reset.
    registry().types.push_back(std::make_unique<FFileType>(type));
    return registry().types.back().get();
}

const FFileType* FFileType::findType(const char* key)
{
    if (!key)
        return nullptr;
    // Only the texts are lower-cased, not the Mac type: the key "TEXT" becomes code 0x54455854 and
    // extension "text".
    FFileType wanted(nullptr, key, key, key, key);
    for (const auto& type : registry().types) {
        if (wanted.matches(*type))
            return type.get();
    }
    return nullptr;
}

void FFileType::registerProbe(Probe probe)
{
    if (probe)
        registry().probes.push_back(probe);
}

const FFileType* FFileType::probe(const void* bytes, int32_t length)
{
    if (!bytes || length <= 0)
        return nullptr;
    // The first probe to answer wins, so a probe for a narrow format must be registered before a
    // broader one that accepts the same bytes.
    for (Probe probe : registry().probes) {
        if (const FFileType* type = probe(bytes, length))
            return type;
    }
    return nullptr;
}

int32_t FFileType::getRegisteredCount() { return static_cast<int32_t>(registry().types.size()); }

void FFileType::resetRegistryForTesting()
{
    // This frees the types, so pointers from registerType and findType must not be used
    // afterwards.
    registry().types.clear();
    registry().probes.clear();
}

} // namespace lumetra
