#include "persistence/files/ProgramFileTypes.h"

#include "foundation/object/ByteOrder.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"

#include <array>
#include <cstring>

namespace lumetra {

namespace {

struct TypeRow {
    const char* description;
    const char* macType; // null for none
    const char* extension;
    const char* altExtension;
    const char* mimeType;
    const char* altMimeType;
    bool registered;
    bool translated; // built from a translated description
};

constexpr TypeRow kRows[] = {
    {"Lumetra Project File", "SvPR", "lpr", "lpr", "audio/x-vnd.Brevant-Lumetra-Project", nullptr, true, false},
    {"Cache File", "QCSH", "csh", "csh", "application/x-vnd.Brevant-Lumetra-Cachefile", nullptr, false, false},
    {"Sorvane Project File", "SvPR", "spr", "spr", "audio/x-vnd.Brevant-Lumetra-Project", nullptr, false, false},
    {"Lumetra Project Backup File", "BAK ", "bak", "bak", "audio/x-vnd.Brevant-Lumetra-Project", nullptr, false, false},
    {"Sorvane Audio Image File", "PEAK", "peak", "peak", "application/x-vnd.Brevant-Sorvane-Peak", nullptr, false, false},
    {"AIFF File", "AIFF", "aif", "aiff", "audio/aiff", "audio/x-aiff", false, false},
    {"AIFC File", "AIFC", "aif", "aifc", "audio/x-aifc", nullptr, false, false},
    {"REX File", "REX ", "rex", "rex", "audio/x-rex", nullptr, false, false},
    {"REX2 File", "REX2", "rx2", "rx2", "audio/x-rx2", nullptr, false, false},
    {"SoundDesigner II File", "Sd2f", "sd2", "sd2", nullptr, nullptr, true, false},
    {"Wave File", "WAVE", "wav", "wav", "audio/wav", "audio/x-wav", false, false},
    {"Ogg Vorbis File", "OggS", "ogg", "ogg", "audio/x-ogg", nullptr, true, false},
    {"MPEG Layer 3 File", "Mp3 ", "mp3", "mp3", "audio/x-mpeg", nullptr, true, false},
    {"MPEG Layer 2 File", "Mp2 ", "mp2", "mp2", "audio/x-mpeg", nullptr, true, false},
    {"MPEG File", "MPEG", "mpeg", "mpeg", "audio/x-mpeg", nullptr, true, false},
    {"Dolby Digital File", ".ac3", "ac3", "ac3", "audio/x-ac3", nullptr, false, false},
    {"MIDI File", "Midi", "mid", "mid", "audio/x-midi", nullptr, false, false},
    {"Midi-SysEx-File", nullptr, "syx", "syx", nullptr, nullptr, true, false},
    {"Drummap", "drm", "drm", nullptr, nullptr, nullptr, false, false},
    {"ZOV Effect Program", "AFxP", "fxp", "fxp", "application/x-vnd.Brevant-zov-effect-program", nullptr, false, false},
    {"ZOV Effect Bank", "AFxB", "fxb", "fxb", "application/x-vnd.Brevant-zov-effect-bank", nullptr, false, false},
    {"ZOV Plugin", "aPcs", nullptr, nullptr, nullptr, nullptr, false, false},
    {"QuickTime Video File", "MooV", "mov", "mov", "video/quicktime", nullptr, true, false},
    {"QuickTime Video File", "QT ", "qt", "qt", "video/quicktime", nullptr, false, false},
    {"DV Video File", "dvc!", "dv", "dv", "video/quicktime-dv", nullptr, false, false},
    {"SGI Video File", "MooV", "movie", "movie", "video/x-sgi-movie", nullptr, false, false},
    {"AVI Video File", "VfW ", "avi", "avi", "video/x-msvideo", nullptr, false, false},
    {"MPEG Video File", "MPEG", "mpg", "mpeg", "video/mpeg", nullptr, false, false},
    {"MPEG-4 Video File", nullptr, "mp4", "mp4", "video/mp4", nullptr, false, false},
    {"MPEG-4 Video File", nullptr, "m4v", "m4v", "video/x-m4v", nullptr, false, false},
    {"Matroska Video File", nullptr, "mkv", "mkv", "video/x-matroska", nullptr, false, false},
    {"Photoshop File", "PSD", "psd", "psd", "image/psd", nullptr, true, false},
    {"Portable Network Graphics", "PNG", "png", "png", "image/png", nullptr, true, false},
    {"Bitmap File", "BMP", "bmp", "bmp", "image/bitmap", nullptr, true, false},
    {"PDF File", "PDF ", "pdf", "pdf", "pdf", nullptr, false, false},
    {"Text File", "TEXT", "txt", "txt", "text/plain", nullptr, false, false},
    {"XML File", "TEXT", "xml", "xml", "text/xml", nullptr, false, false},
    {"XML File", "xml ", "xml", nullptr, nullptr, nullptr, false, false},
    {"Brevant XML File", "TEXT", "xml", "xml", nullptr, nullptr, false, false},
    {"Brevant FileDB File", "TEXT", "xml", "xml", nullptr, nullptr, false, false},
    {"Brevant Preset File", "TEXT", "xml", "xml", nullptr, nullptr, false, false},
    {"Brevant BIN File", "DATA", "bin", "bin", nullptr, nullptr, false, false},
    {"Brevant Resource File", "BRFF", "brf", "brf", nullptr, nullptr, true, false},
    {"Key Commands File", "TEXT", "key", "key", nullptr, nullptr, false, false},
    {"Macro Commands File", "TEXT", "mac", "mac", nullptr, nullptr, false, false},
    {"Staff Settings", "blSP", "ssp", nullptr, nullptr, nullptr, false, false},
    {"Pool File", ".QPL", "qpl", "qpl", "application/x-vnd.Brevant-Sorvane-Pool", nullptr, false, false},
    {"Pool Cache File", "PCSH", "pch", "pch", "application/x-vnd.Brevant-Sorvane-Pool-Cachefile", nullptr, false, false},
    {"Lumetra Song", "blSG", "all", "all", "application/x-vnd.Brevant-Lumetra-Song", nullptr, false, false},
    {"Lumetra ARR", "blAR", "arr", "arr", "application/x-vnd.Brevant-Lumetra-Arrangement", nullptr, false, false},
    {"Lumetra Part", "blPR", "prt", "prt", "application/x-vnd.Brevant-Lumetra-PArt", nullptr, false, false},
    {"Lumetra Mixer Map", "blMX", "mix", nullptr, nullptr, nullptr, false, false},
    {"Lumetra Drummap", "drm", "drm", nullptr, nullptr, nullptr, false, false},
    {"Module", "BNDL", "bundle", "bundle", nullptr, nullptr, false, false},
    {"Generic Remote", "TEXT", "xml", nullptr, nullptr, nullptr, false, true},
    {"Generic Remote", "GRMT", "grmt", nullptr, nullptr, nullptr, false, true},
};
static_assert(std::size(kRows) == size_t(FProgramType::kCount), "one row per program type");

const TypeRow& rowOf(FProgramType which) { return kRows[static_cast<size_t>(which)]; }

FFileType makeType(const TypeRow& row, const char* description)
{
    return FFileType(description, row.macType, row.extension, row.altExtension, row.mimeType, row.altMimeType);
}

// The registered copies, for the probes to answer.
const FFileType* registeredPhotoshop = nullptr;
const FFileType* registeredPng = nullptr;
const FFileType* registeredBitmap = nullptr;
const FFileType* registeredResource = nullptr;

const FFileType* registerTranslated(FProgramType which)
{
    const TypeRow& row = rowOf(which);
    return FFileType::registerType(makeType(row, UTranslator::instance().translate(row.description)));
}

// Enters the recognisable types, with translated descriptions, and their probes.
bool registerProgramFileTypes()
{
    static bool resourceRegistered = false;
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const auto which = static_cast<FProgramType>(i);
        if (!kRows[i].registered || which == FProgramType::kBrevantResource)
            continue;
        const FFileType* type = registerTranslated(which);
        if (which == FProgramType::kPhotoshop)
            registeredPhotoshop = type;
        else if (which == FProgramType::kPng)
            registeredPng = type;
        else if (which == FProgramType::kBitmap)
            registeredBitmap = type;
    }
    FFileType::registerProbe(&probePhotoshop);
    FFileType::registerProbe(&probePng);
    FFileType::registerProbe(&probeBitmap);
    // The resource archive's type and probe are entered at most once.
    if (!resourceRegistered) {
        resourceRegistered = true;
        registeredResource = registerTranslated(FProgramType::kBrevantResource);
        FFileType::registerProbe(&probeResourceArchive);
    }
    return true;
}

} // namespace

const FFileType& programFileType(FProgramType which)
{
    static std::array<FFileType*, size_t(FProgramType::kCount)> types{};
    FFileType*& type = types[static_cast<size_t>(which)];
    if (!type) {
        const TypeRow& row = rowOf(which);
        const char* description =
            row.translated ? UTranslator::instance().translate(row.description) : row.description;
        type = new FFileType(makeType(row, description)); // kept until exit
    }
    return *type;
}

bool isRegisteredProgramType(FProgramType which) { return rowOf(which).registered; }

const FFileType* probePhotoshop(const void* bytes, int32_t length)
{
    // Signature, version (1, or 2 for large documents), six reserved zero bytes, channels
    // 1 .. 56, height and width, depth and colour mode.
    if (length < 26)
        return nullptr;
    const auto* p = static_cast<const unsigned char*>(bytes);
    if (std::memcmp(p, "8BPS", 4) != 0)
        return nullptr;
    const uint16_t version = loadBE16(p + 4);
    if (version != 1 && version != 2)
        return nullptr;
    for (int i = 6; i < 12; ++i) {
        if (p[i] != 0)
            return nullptr;
    }
    const uint16_t channels = loadBE16(p + 12);
    const uint32_t height = loadBE32(p + 14);
    const uint32_t width = loadBE32(p + 18);
    const uint16_t depth = loadBE16(p + 22);
    const uint16_t mode = loadBE16(p + 24);
    const uint32_t largest = version == 1 ? 30000 : 300000;
    if (channels < 1 || channels > 56 || height < 1 || height > largest || width < 1 || width > largest)
        return nullptr;
    if (depth != 1 && depth != 8 && depth != 16 && depth != 32)
        return nullptr;
    if (mode > 9 || mode == 5 || mode == 6)
        return nullptr;
    return registeredPhotoshop;
}

const FFileType* probePng(const void* bytes, int32_t length)
{
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    if (length < 8 || std::memcmp(bytes, kSignature, 8) != 0)
        return nullptr;
    return registeredPng;
}

const FFileType* probeBitmap(const void* bytes, int32_t length)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    if (length < 2 || p[0] != 'B' || p[1] != 'M')
        return nullptr;
    return registeredBitmap;
}

const FFileType* probeResourceArchive(const void* bytes, int32_t length)
{
    // The file holds the header line without a terminator, directly followed by data, so
    // the line is compared as the start of the bytes.
    const int32_t size = static_cast<int32_t>(sizeof kResourceArchiveHeader - 1);
    if (length < size || std::memcmp(bytes, kResourceArchiveHeader, size_t(size)) != 0)
        return nullptr;
    return registeredResource;
}

void registerFileTypeClasses()
{
    registerClass<FFileType>(CmObject::classRecord(), &createDefaultInstance<FFileType>);
    static FInitializer hook(&registerProgramFileTypes, "FFileType");
}

} // namespace lumetra
