#pragma once
// The ZOV 2 plug-in interface: the one definition shared by the plug-in framework
// (effects/framework) and the application's plug-in host. Records are native LP64 layouts;
// only the project's own hosts and plug-ins are promised to agree on them.

#include <cstddef>
#include <cstdint>

#include "foundation/object/ByteOrder.h"

struct ZovEffectRecord;

// Host callback and dispatcher share one shape. value and the result are pointer-sized
// because several opcodes pass or return addresses through them.
typedef intptr_t (*audioMasterCallback)(ZovEffectRecord* effect, int32_t opcode, int32_t index, intptr_t value,
                                        void* ptr, float opt);
typedef intptr_t (*ZovDispatcherProc)(ZovEffectRecord* effect, int32_t opcode, int32_t index, intptr_t value,
                                          void* ptr, float opt);
typedef void (*ZovProcessProc)(ZovEffectRecord* effect, float** inputs, float** outputs, int32_t sampleFrames);
typedef void (*ZovSetParameterProc)(ZovEffectRecord* effect, int32_t index, float parameter);
typedef float (*ZovGetParameterProc)(ZovEffectRecord* effect, int32_t index);

// The plug-in's single export: answers its effect record, or null.
typedef ZovEffectRecord* (*ZovMainProc)(audioMasterCallback audioMaster);
inline constexpr const char* kZovMainName = "main_macho";

inline constexpr int32_t kEffectMagic = int32_t(lumetra::fourcc("ZovP"));
inline constexpr int32_t kEffectDefaultUniqueID = int32_t(lumetra::fourcc("NoEf"));
inline constexpr int32_t kEffectIdentify = int32_t(lumetra::fourcc("NvEf"));
inline constexpr int32_t kZovVersion = 2200;

// Text buffers that cross the interface; every copy is bounded by these sizes.
inline constexpr size_t kZovMaxNameLen = 64;        // program, parameter and label texts
inline constexpr size_t kZovMaxDisplayLen = 64;     // parameter displays (at least 9)
inline constexpr size_t kZovMaxVendorStrLen = 64;   // vendor, product, effect name, error text
inline constexpr size_t kZovMaxProgNameLen = kZovMaxNameLen;
inline constexpr size_t kZovMaxParamStrLen = kZovMaxNameLen;

// Mouse-wheel message, sent as effVendorSpecific with opt = distance.
inline constexpr int32_t kZovWheelIndex = 0x62724341;
// The start of an export, sent as effVendorSpecific with index kZovWheelIndex, this value and
// opt = the time in seconds.
inline constexpr int32_t kZovOriginTimeValue = 0x4F725469; // 'OrTi'
inline constexpr intptr_t kZovWheelValue = 0x57686565;   // 'Whee'
// A shell whose contents come from folders names them, sent as effVendorSpecific with this
// index, value = the size of the text at ptr: absolute folders, one a line; it answers 1. The
// host keeps the shell's answer while those folders and what is directly in them are unchanged.
inline constexpr int32_t kZovShellWatchIndex = 0x4C576368; // 'LWch'

enum : int32_t {
    effFlagsHasEditor = 1 << 0,
    effFlagsHasClip = 1 << 1,
    effFlagsHasVu = 1 << 2,
    effFlagsCanMono = 1 << 3,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsExtIsAsync = 1 << 10,
    effFlagsExtHasBuffer = 1 << 11,
};

struct ZovEffectRecord {
    int32_t magic;
    ZovDispatcherProc dispatcher;
    ZovProcessProc process;
    ZovSetParameterProc setParameter;
    ZovGetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    intptr_t resvd1;
    intptr_t resvd2;
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object;
    void* user;
    int32_t uniqueID;
    int32_t version;
    ZovProcessProc processReplacing;
    char future[60];
};

static_assert(sizeof(void*) == 8, "the record layout below is the LP64 one");
static_assert(offsetof(ZovEffectRecord, dispatcher) == 8);
static_assert(offsetof(ZovEffectRecord, numPrograms) == 40);
static_assert(offsetof(ZovEffectRecord, flags) == 56);
static_assert(offsetof(ZovEffectRecord, resvd1) == 64);
static_assert(offsetof(ZovEffectRecord, initialDelay) == 80);
static_assert(offsetof(ZovEffectRecord, ioRatio) == 92);
static_assert(offsetof(ZovEffectRecord, object) == 96);
static_assert(offsetof(ZovEffectRecord, uniqueID) == 112);
static_assert(offsetof(ZovEffectRecord, processReplacing) == 120);
static_assert(offsetof(ZovEffectRecord, future) == 128);
static_assert(sizeof(ZovEffectRecord) == 192);

// Dispatcher opcodes (host to plug-in).
enum : int32_t {
    effOpen = 0,
    effClose,
    effSetProgram,
    effGetProgram,
    effSetProgramName,
    effGetProgramName,
    effGetParamLabel,
    effGetParamDisplay,
    effGetParamName,
    effGetVu,
    effSetSampleRate,
    effSetBlockSize,
    effMainsChanged,
    effEditGetRect,
    effEditOpen,
    effEditClose,
    effEditDraw,
    effEditMouse,
    effEditKey,
    effEditIdle,
    effEditTop,
    effEditSleep,
    effIdentify,
    effGetChunk,
    effSetChunk,
    effProcessEvents,            // 25
    effCanBeAutomated,
    effString2Parameter,
    effGetNumProgramCategories,
    effGetProgramNameIndexed,
    effCopyProgram,              // 30
    effConnectInput,
    effConnectOutput,
    effGetInputProperties,
    effGetOutputProperties,
    effGetPlugCategory,          // 35
    effGetCurrentPosition,
    effGetDestinationBuffer,
    effOfflineNotify,
    effOfflinePrepare,
    effOfflineRun,               // 40
    effProcessVarIo,
    effSetSpeakerArrangement,
    effSetBlockSizeAndSampleRate,
    effSetBypass,
    effGetEffectName,            // 45
    effGetErrorText,
    effGetVendorString,
    effGetProductString,
    effGetVendorVersion,
    effVendorSpecific,           // 50
    effCanDo,
    effGetTailSize,
    effIdle,
    effGetIcon,
    effSetViewPosition,          // 55
    effGetParameterProperties,
    effKeysRequired,
    effGetZovVersion,
    effEditKeyDown,
    effEditKeyUp,                // 60
    effSetEditKnobMode,
    effGetMidiProgramName,
    effGetCurrentMidiProgram,
    effGetMidiProgramCategory,
    effHasMidiProgramsChanged,   // 65
    effGetMidiKeyName,
    effBeginSetProgram,
    effEndSetProgram,
    effGetSpeakerArrangement,    // 69
    effShellGetNextPlugin,       // 70
    effSetTotalSampleToProcess = 73,
};

// Host callback opcodes (plug-in to host).
enum : int32_t {
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4,
    audioMasterRouteOutput = 5,   // the host's own: a send effect asks for driver outputs
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterTempoAt = 10,
    audioMasterGetNumAutomatableParameters = 11,
    audioMasterGetParameterQuantization = 12,
    audioMasterIOChanged = 13,
    audioMasterNeedIdle = 14,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetPreviousPlug = 20,
    audioMasterGetNextPlug = 21,
    audioMasterWillReplaceOrAccumulate = 22,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterOfflineStart = 25,
    audioMasterOfflineRead = 26,
    audioMasterOfflineWrite = 27,
    audioMasterOfflineGetCurrentPass = 28,
    audioMasterOfflineGetCurrentMetaPass = 29,
    audioMasterSetOutputSampleRate = 30,
    audioMasterGetSpeakerArrangement = 31,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterOpenWindow = 39,
    audioMasterCloseWindow = 40,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
    audioMasterOpenFileSelector = 45,
    audioMasterCloseFileSelector = 46,
    audioMasterGetChunkFile = 48,       // ptr: kZovMaxPathLen bytes for the path
    audioMasterGetInputSpeakerArrangement = 49,
};

// Plug-in categories answered to effGetPlugCategory.
enum : int32_t { kPlugCategUnknown = 0, kPlugCategEffect = 1, kPlugCategSynth = 2, kPlugCategShell = 10 };
// A shell that answers effCanDo with this text 1 makes the record of each plug-in it contains
// without starting the plug-in: the host describes them all from the records alone and
// examines each one only before its first use.
inline constexpr const char* kZovCanDoDescribesShellContents = "describesShellContents";
// A plug-in that answers effCanDo with this text 1 answers effSetChunk with 0 only when it
// refused the state (another plug-in's, a newer version's): the host then keeps the stored
// bytes instead of saving the defaults over them.
inline constexpr const char* kZovCanDoAnswersSetChunk = "answersSetChunk";

// The editor's size: 16-bit edges in this order.
struct ERect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};
static_assert(sizeof(ERect) == 8);

// A key for effEditKeyDown/effEditKeyUp: character = index, virtual key = value, modifiers = opt.
struct ZovKeyCode {
    int32_t character;
    uint8_t virt;
    uint8_t modifiers;
};

// Answer of audioMasterGetTime.
struct ZovTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;
};

enum : int32_t {
    kZovTransportChanged = 1,
    kZovTransportPlaying = 1 << 1,
    kZovTransportCycleActive = 1 << 2,
    kZovAutomationWriting = 1 << 6,
    kZovAutomationReading = 1 << 7,
    kZovNanosValid = 1 << 8,
    kZovPpqPosValid = 1 << 9,
    kZovTempoValid = 1 << 10,
    kZovBarsValid = 1 << 11,
    kZovCyclePosValid = 1 << 12,
    kZovTimeSigValid = 1 << 13,
    kZovSmpteValid = 1 << 14,
    kZovClockValid = 1 << 15,
};

// Paths cross the interface as zero-terminated UTF-8 texts of at most this many bytes
// (the terminator included).
inline constexpr size_t kZovMaxPathLen = 4096;

// audioMasterOpenWindow / audioMasterCloseWindow.
struct ZovWindow {
    char title[128];
    int16_t xPos;
    int16_t yPos;
    int16_t width;
    int16_t height;
    int32_t style;     // 1: a window with a title bar
    void* parent;
    void* userHandle;  // receives the host's view of the window
    void* winHandle;   // receives the host's window
    char future[104];
};

// One file type offered by a file selector.
struct ZovFileType {
    char name[128];
    char macType[8];
    char dosType[8];
    char unixType[8];
    char mimeType1[128];
    char mimeType2[128];
};
static_assert(sizeof(ZovFileType) == 408);

enum : int32_t {
    kZovFileLoad = 0,
    kZovFileSave = 1,
    kZovMultipleFilesLoad = 2,
    kZovDirectorySelect = 3,
};

// audioMasterOpenFileSelector / audioMasterCloseFileSelector. The chosen paths are whole
// UTF-8 texts: returnPath (sizeReturnPath bytes, allocated by the host when the plug-in gives
// none, which it marks by reserved = 1) and, for several files, returnMultiplePaths, an array
// of nbReturnPath texts that the host allocates. audioMasterCloseFileSelector frees what the
// host allocated.
struct ZovFileSelect {
    int32_t command;
    int32_t type;
    int32_t macCreator;
    int32_t nbFileTypes;
    ZovFileType* fileTypes;
    char title[1024];
    char* initialPath;
    char* returnPath;
    int32_t sizeReturnPath;
    char** returnMultiplePaths;
    int32_t nbReturnPath;
    intptr_t reserved;
    char future[116];
};

// effProcessEvents / audioMasterProcessEvents: a block of events for the current audio block.
// Every event starts with its type and the byte size that follows those two fields.
enum : int32_t {
    kZovMidiType = 1,
};

struct ZovEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames; // frames after the block's first
    int32_t flags;
    char data[16];
};
static_assert(sizeof(ZovEvent) == 32);

struct ZovMidiEvent {
    int32_t type; // kZovMidiType
    int32_t byteSize; // 24
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    char midiData[4]; // status, data 1, data 2, 0
    char detune;      // -64 to 63 cents
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};
static_assert(sizeof(ZovMidiEvent) == 32);

// numEvents pointers follow; the array is as long as the sender made it.
struct ZovEvents {
    int32_t numEvents;
    intptr_t reserved;
    ZovEvent* events[2];
};

// The block's numEvents pointers. Indexing the declared array past its two is out of its
// bounds (a sanitizer traps on it); these reach the same storage from the block's address.
inline ZovEvent** zovEventList(ZovEvents* block)
{
    return reinterpret_cast<ZovEvent**>(reinterpret_cast<char*>(block) + offsetof(ZovEvents, events));
}
inline ZovEvent* const* zovEventList(const ZovEvents* block)
{
    return reinterpret_cast<ZovEvent* const*>(reinterpret_cast<const char*>(block) + offsetof(ZovEvents, events));
}

// Records that pass through the interface by pointer; the host side defines their contents.
// effGetInputProperties / effGetOutputProperties.
struct ZovPinProperties {
    char label[64];
    int32_t flags; // kZovPinIsActive, kZovPinIsStereo
    int32_t arrangementType;
    char shortLabel[8];
};
enum : int32_t { kZovPinIsActive = 1, kZovPinIsStereo = 2 };
struct ZovSpeakerArrangement;
// effProcessVarIo: one call of variable-rate processing. The plug-in reads up to the input
// frames, writes up to the output frames and reports how many it consumed and produced.
// A float side counts samples per channel; a byte side (an encoded stream in or out) is one
// plane of bytes, cast, and counts bytes.
struct ZovVariableIo {
    float** inputs;
    float** outputs;
    int32_t numSamplesInput;
    int32_t numSamplesOutput;
    int32_t* numSamplesInputProcessed;
    int32_t* numSamplesOutputProcessed;
};
static_assert(offsetof(ZovVariableIo, numSamplesInput) == 16);
static_assert(offsetof(ZovVariableIo, numSamplesInputProcessed) == 24);
static_assert(sizeof(ZovVariableIo) == 40);
struct ZovParameterProperties;
struct ZovOfflineTask;
struct ZovAudioFile;
// effGetMidiProgramName / effGetCurrentMidiProgram: one program of a MIDI channel.
struct ZovMidiProgramName {
    int32_t thisProgramIndex;
    char name[64];
    int8_t midiProgram; // -1: not used
    int8_t midiBankMsb;
    int8_t midiBankLsb;
    int8_t reserved;
    int32_t parentCategoryIndex; // -1: none
    int32_t flags;               // kZovMidiIsOmni
};
enum : int32_t { kZovMidiIsOmni = 1 };
// effGetMidiProgramCategory.
struct ZovMidiProgramCategory {
    int32_t thisCategoryIndex;
    char name[64];
    int32_t parentCategoryIndex;
    int32_t flags;
};
struct ZovMidiKeyName;

// ---------------------------------------------------------------------------------------------
// Editor surface: effEditOpen's ptr is a ZovEditorParent. The host owns the surface; the editor
// draws into its pixels and reads its input through these calls, all on the user-interface thread.

struct ZovSurface;

enum : int32_t {
    kZovButtonLeft = 1 << 0,
    kZovButtonRight = 1 << 1,
    kZovButtonMiddle = 1 << 2,
};

enum : int32_t {
    kZovModShift = 1 << 0,
    kZovModCommand = 1 << 1,   // Ctrl
    kZovModOption = 1 << 2,    // Alt
    kZovModControl = 1 << 3,   // Super
};

enum : int32_t {
    kZovCursorArrow = 0,
    kZovCursorHand,
    kZovCursorCrosshair,
    kZovCursorIBeam,
    kZovCursorResizeHorizontal,
    kZovCursorResizeVertical,
    kZovCursorCopy,
    kZovCursorNotAllowed,
};

enum : int32_t {
    kZovMenuItemDisabled = 1 << 0,
    kZovMenuItemChecked = 1 << 1,
    kZovMenuItemSeparator = 1 << 2,
};

struct ZovMenu;

struct ZovMenuItem {
    const char* text;        // literal item text, UTF-8
    int32_t flags;
    int32_t commandKey;      // 0 for none
    int32_t glyph;           // 0 for none
    const ZovMenu* submenu;  // null for a plain item
    int32_t modifiers;       // kZovMod* bits of the shortcut (commandKey or glyph)
};

// Named shortcut keys of menu items (ZovMenuItem::glyph).
enum : int32_t {
    kZovGlyphDelete = 1,
    kZovGlyphLeft,
    kZovGlyphRight,
    kZovGlyphUp,
    kZovGlyphDown,
};

struct ZovMenu {
    int32_t id;              // unique within one pop-up tree
    int32_t count;
    const ZovMenuItem* items;
};

// Drop kinds delivered to a drop handler.
enum : int32_t { kZovDropPaths = 0, kZovDropText = 1 };

// data: for kZovDropPaths a list of UTF-8 paths separated by '\n'; for kZovDropText UTF-8 text.
// h, v: the drop point in surface coordinates. Answers 1 when the drop was taken.
typedef int32_t (*ZovDropProc)(void* user, int32_t kind, const char* data, size_t length, int32_t h,
                               int32_t v);

struct ZovSurface {
    int32_t version;   // kZovSurfaceVersion
    void* host;        // the host's own data

    // RGBA32 pixels (R first in memory), rowBytes apart; valid until the next pump.
    uint8_t* (*pixels)(ZovSurface* surface, int32_t* width, int32_t* height, int32_t* rowBytes);
    void (*invalidate)(ZovSurface* surface, const ERect* area);
    void (*flush)(ZovSurface* surface, const ERect* area);   // null area: everything

    void (*getMouse)(ZovSurface* surface, int32_t* h, int32_t* v);
    int32_t (*getButtons)(ZovSurface* surface);              // kZovButton* bits
    int32_t (*getModifiers)(ZovSurface* surface);            // kZovMod* bits

    // Runs the host's event loop for up to ms milliseconds (0: only what is pending).
    void (*pump)(ZovSurface* surface, int32_t ms);
    // Delivers at most one pending redraw of the surface without waiting; 1 when one ran.
    int32_t (*dispatchUpdate)(ZovSurface* surface);

    // Shows a pop-up menu at (h, v), the item anchorItem of the root under the point.
    // Answers 1 with the chosen menu id and item index (0-based), 0 when nothing was chosen.
    int32_t (*popupMenu)(ZovSurface* surface, const ZovMenu* root, int32_t h, int32_t v, int32_t anchorItem,
                         int32_t* menuId, int32_t* item);
    void (*setCursor)(ZovSurface* surface, int32_t cursor);
    void (*setDropHandler)(ZovSurface* surface, ZovDropProc handler, void* user);
    int32_t (*doubleClickTime)(ZovSurface* surface);         // milliseconds, at least 250
};

inline constexpr int32_t kZovSurfaceVersion = 1;
inline constexpr int32_t kZovEditorParentVersion = 1;

struct ZovEditorParent {
    int32_t version;   // kZovEditorParentVersion
    ZovSurface* surface;
};
