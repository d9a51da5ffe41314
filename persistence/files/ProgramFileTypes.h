#pragma once
// The file types the program defines, and the start-up hook that enters the recognisable
// ones (with translated descriptions) and the content probes into the registry.

#include "persistence/files/FFileType.h"

namespace lumetra {

enum class FProgramType : int32_t {
    // Defined from program load on.
    kLumetraProject,
    kCacheFile,
    kSorvaneProject,
    kProjectBackup,
    kAudioImage,
    kAiff,
    kAifc,
    kRex,
    kRex2,
    kSoundDesigner2,
    kWave,
    kOggVorbis,
    kMpegLayer3,
    kMpegLayer2,
    kMpegAudio,
    kDolbyDigital,
    kMidi,
    kMidiSysEx,
    kDrummap,
    kZovEffectProgram,
    kZovEffectBank,
    kZovPlugin,
    kQuickTimeMovie,
    kQuickTime,
    kDvVideo,
    kSgiVideo,
    kAviVideo,
    kMpegVideo,
    kMpeg4Video,
    kM4vVideo,
    kMatroskaVideo,
    kPhotoshop,
    kPng,
    kBitmap,
    kPdf,
    kText,
    kXml,
    kXmlData,
    kBrevantXml,
    kBrevantFileDb,
    kBrevantPreset,
    kBrevantBin,
    kBrevantResource,
    kKeyCommands,
    kMacroCommands,
    kStaffSettings,
    // Built when needed; never registered.
    kPool,
    kPoolCache,
    kLumetraSong,
    kLumetraArrangement,
    kLumetraPart,
    kLumetraMixerMap,
    kLumetraDrummap,
    kModule,
    kGenericRemoteXml,
    kGenericRemote,
    kCount
};

// The program's type; made on first use and kept until exit. The "Generic Remote" types
// carry the translated description of the moment they were first asked for.
const FFileType& programFileType(FProgramType which);
// Whether the start-up hook enters the type into the registry.
bool isRegisteredProgramType(FProgramType which);

// The header line that opens every resource archive (no terminating zero in the file).
inline constexpr char kResourceArchiveHeader[] = "Brevant Resource File\r\n";

// The content probes: each answers its registered type, or null.
const FFileType* probePhotoshop(const void* bytes, int32_t length);
const FFileType* probePng(const void* bytes, int32_t length);
const FFileType* probeBitmap(const void* bytes, int32_t length);
const FFileType* probeResourceArchive(const void* bytes, int32_t length);

} // namespace lumetra
