/*
 * Answers the host's ZOV 2 opcodes and carries the plug-in's own requests back to the host. From
 * host to plug-in, the dispatcher's switch unpacks the untyped index, value, ptr and opt into
 * typed arguments and calls a virtual method; an opcode it doesn't list goes on to
 * ZovEffect::dispatcher. From plug-in to host, the wrappers go through callHost, which gives 0
 * without a callback, so a wrapper that returns the bare reply then gives false, 0 or null. The
 * methods after the wrappers are the defaults for an effect that overrides nothing. Both
 * directions share the base's editor, sampleRate, blockSize and cEffect.
 */
#include "effects/framework/zov/ZovEffectX.h"

#include "effects/framework/editor/AEffEditor.h"

ZovEffectX::ZovEffectX(audioMasterCallback master, int32_t programs, int32_t params)
    : ZovEffect(master, programs, params)
{
}

ZovEffectX::~ZovEffectX() = default;

// Packs the three loose arguments of a key event into the struct the editor takes. Index 97, value
// 0x141 and opt 2.9 give character 97, virt 0x41 (the low byte) and modifiers 2 (the fraction is
// dropped). The range test on opt has to come before its cast, because converting a float that
// doesn't fit the integer type is undefined in C++.
static ZovKeyCode keyFrom(int32_t index, intptr_t value, float opt)
{
    ZovKeyCode key{};
    key.character = index;
    key.virt = uint8_t(value);
    // opt carries the modifier byte; anything else (negative, huge, NaN) is no modifier.
    key.modifiers = opt >= 0.0f && opt < 256.0f ? uint8_t(opt) : 0;
    return key;
}

// Bool results widen to 1 or 0 in the returned intptr_t, and pointer results go back as their
// address, so null reads as 0. Where a case tests ptr, the method behind it can rely on a non-null
// buffer; elsewhere the pointer arrives as the host sent it, and an override has to check for null
// itself.
intptr_t ZovEffectX::dispatcher(int32_t opCode, int32_t index, intptr_t value, void* ptr, float opt)
{
    switch (opCode) {
    case effProcessEvents: return processEvents(static_cast<ZovEvents*>(ptr));
    case effCanBeAutomated: return canParameterBeAutomated(index);
    case effString2Parameter: return string2parameter(index, static_cast<char*>(ptr));
    case effGetNumProgramCategories: return getNumCategories();
    // The arguments change places: the category travels in value and the program in index, but the
    // method takes the category first. Value 2 with index 5 becomes getProgramNameIndexed(2, 5,
    // text).
    case effGetProgramNameIndexed:
        return ptr ? getProgramNameIndexed(int32_t(value), index, static_cast<char*>(ptr)) : 0;
    case effCopyProgram: return copyProgram(index);
    // The method returns nothing, so the host hears 1 whether or not an override did anything with
    // the change.
    case effConnectInput: inputConnected(index, value != 0); return 1;
    case effConnectOutput: outputConnected(index, value != 0); return 1;
    case effGetInputProperties: return getInputProperties(index, static_cast<ZovPinProperties*>(ptr));
    case effGetOutputProperties: return getOutputProperties(index, static_cast<ZovPinProperties*>(ptr));
    case effGetPlugCategory: return getPlugCategory();
    case effGetCurrentPosition: return reportCurrentPosition();
    case effGetDestinationBuffer: return reinterpret_cast<intptr_t>(reportDestinationBuffer());
    // value carries the number of files and index the start flag, where any non-zero index counts
    // as true.
    case effOfflineNotify: return offlineNotify(static_cast<ZovAudioFile*>(ptr), int32_t(value), index != 0);
    case effOfflinePrepare: return offlinePrepare(static_cast<ZovOfflineTask*>(ptr), int32_t(value));
    case effOfflineRun: return offlineRun(static_cast<ZovOfflineTask*>(ptr), int32_t(value));
    case effProcessVarIo: return processVariableIo(static_cast<ZovVariableIo*>(ptr));
    // Two pointers have to fit into one call, so the input arrangement arrives as an address in
    // value and the output arrangement in ptr.
    case effSetSpeakerArrangement:
        return setSpeakerArrangement(reinterpret_cast<ZovSpeakerArrangement*>(value),
                                     static_cast<ZovSpeakerArrangement*>(ptr));
    // The size travels in value and the rate in opt, so an override sees the new pair together.
    case effSetBlockSizeAndSampleRate: setBlockSizeAndSampleRate(int32_t(value), opt); return 1;
    case effSetBypass: return setBypass(value != 0);
    case effGetEffectName: return ptr ? getEffectName(static_cast<char*>(ptr)) : 0;
    case effGetErrorText: return ptr ? getErrorText(static_cast<char*>(ptr)) : 0;
    case effGetVendorString: return ptr ? getVendorString(static_cast<char*>(ptr)) : 0;
    case effGetProductString: return ptr ? getProductString(static_cast<char*>(ptr)) : 0;
    case effGetVendorVersion: return getVendorVersion();
    case effVendorSpecific: return vendorSpecific(index, value, ptr, opt);
    case effCanDo: return ptr ? canDo(static_cast<char*>(ptr)) : 0;
    case effGetTailSize: return getGetTailSize();
    case effIdle: return fxIdle();
    case effGetIcon: return reinterpret_cast<intptr_t>(getIcon());
    case effSetViewPosition: return setViewPosition(index, int32_t(value));
    case effGetParameterProperties:
        return getParameterProperties(index, static_cast<ZovParameterProperties*>(ptr));
    // Inverted on the way out: an effect that needs the keys answers 0, and the default false of
    // keysRequired answers 1. Without the inversion the host would read the opposite.
    case effKeysRequired: return keysRequired() ? 0 : 1;
    case effGetZovVersion: return getZovVersion();
    case effEditKeyDown:
        // The if block also gives key a scope of its own. Declared directly under the case label,
        // its initialisation would be jumped over by the later labels, which C++ refuses to
        // compile.
        if (editor) {
            ZovKeyCode key = keyFrom(index, value, opt);
            return editor->onKeyDown(key);
        }
        return 0;
    case effEditKeyUp:
        if (editor) {
            ZovKeyCode key = keyFrom(index, value, opt);
            return editor->onKeyUp(key);
        }
        return 0;
    case effSetEditKnobMode: return editor ? editor->setKnobMode(int32_t(value)) : 0;
    case effGetMidiProgramName: return getMidiProgramName(index, static_cast<ZovMidiProgramName*>(ptr));
    case effGetCurrentMidiProgram: return getCurrentMidiProgram(index, static_cast<ZovMidiProgramName*>(ptr));
    case effGetMidiProgramCategory:
        return getMidiProgramCategory(index, static_cast<ZovMidiProgramCategory*>(ptr));
    case effHasMidiProgramsChanged: return hasMidiProgramsChanged(index);
    case effGetMidiKeyName: return getMidiKeyName(index, static_cast<ZovMidiKeyName*>(ptr));
    case effBeginSetProgram: return beginSetProgram();
    case effEndSetProgram: return endSetProgram();
#ifdef ZOV_SPEAKER_QUERIES
    // Only the twin-tap delay's build answers these two.
    case effGetSpeakerArrangement:
        return getSpeakerArrangement(reinterpret_cast<ZovSpeakerArrangement**>(value),
                                     static_cast<ZovSpeakerArrangement**>(ptr));
    // Hands the host's number back unchanged and stores nothing.
    case effSetTotalSampleToProcess: return value;
#else
    // Without ZOV_SPEAKER_QUERIES both opcodes end here with 0 instead of reaching the default, so
    // neither getSpeakerArrangement nor the base dispatcher is asked.
    case effGetSpeakerArrangement:
    case effSetTotalSampleToProcess: return 0;
#endif
    // The base gets the arguments untouched. A case added above therefore hides the base's
    // handling of the same opcode.
    default: return ZovEffect::dispatcher(opCode, index, value, ptr, opt);
    }
}

// --- host callback wrappers ------------------------------------------------------------------

AEffEditor* ZovEffectX::getEditor() { return editor; }
bool ZovEffectX::wantEvents(int32_t filter) { return callHost(audioMasterWantMidi, 0, filter) != 0; }

// The reply is an integer that holds an address, so it is cast back to a pointer. It is null
// without a host callback, so a caller has to test it before use.
ZovTimeInfo* ZovEffectX::getTimeInfo(int32_t filter)
{
    return reinterpret_cast<ZovTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

int32_t ZovEffectX::tempoAt(int32_t pos) { return int32_t(callHost(audioMasterTempoAt, 0, pos)); }

int32_t ZovEffectX::getNumAutomatableParameters()
{
    return int32_t(callHost(audioMasterGetNumAutomatableParameters));
}

int32_t ZovEffectX::getParameterQuantization()
{
    return int32_t(callHost(audioMasterGetParameterQuantization));
}

bool ZovEffectX::ioChanged() { return callHost(audioMasterIOChanged) != 0; }
bool ZovEffectX::needIdle() { return callHost(audioMasterNeedIdle) != 0; }
// Width travels in index and height in value.
bool ZovEffectX::sizeWindow(int32_t width, int32_t height)
{
    return callHost(audioMasterSizeWindow, width, height) != 0;
}

// Takes over the host's rate only when the reply is positive. A reply of 48000 makes sampleRate
// 48000.0, while 0, the reply without a callback, keeps the earlier rate, 44100 at first. The
// field is written directly, so an override of setSampleRate doesn't run.
double ZovEffectX::updateSampleRate()
{
    intptr_t rate = callHost(audioMasterGetSampleRate);
    if (rate > 0)
        sampleRate = float(rate);
    return sampleRate;
}

// Same rule as updateSampleRate: a reply of 512 is stored and returned, and a reply of 0 or less
// keeps the earlier size, 1024 at first.
int32_t ZovEffectX::updateBlockSize()
{
    intptr_t size = callHost(audioMasterGetBlockSize);
    if (size > 0)
        blockSize = int32_t(size);
    return blockSize;
}

int32_t ZovEffectX::getInputLatency() { return int32_t(callHost(audioMasterGetInputLatency)); }
int32_t ZovEffectX::getOutputLatency() { return int32_t(callHost(audioMasterGetOutputLatency)); }

ZovEffectRecord* ZovEffectX::getPreviousPlug(int32_t input)
{
    return reinterpret_cast<ZovEffectRecord*>(callHost(audioMasterGetPreviousPlug, input));
}

ZovEffectRecord* ZovEffectX::getNextPlug(int32_t output)
{
    return reinterpret_cast<ZovEffectRecord*>(callHost(audioMasterGetNextPlug, output));
}

int32_t ZovEffectX::willProcessReplacing() { return int32_t(callHost(audioMasterWillReplaceOrAccumulate)); }
int32_t ZovEffectX::getCurrentProcessLevel() { return int32_t(callHost(audioMasterGetCurrentProcessLevel)); }
int32_t ZovEffectX::getAutomationState() { return int32_t(callHost(audioMasterGetAutomationState)); }

// readSource goes out in index as 1 or 0, beside option in value and the task in ptr.
bool ZovEffectX::offlineRead(ZovOfflineTask* offline, int32_t option, bool readSource)
{
    return callHost(audioMasterOfflineRead, readSource, option, offline) != 0;
}

bool ZovEffectX::offlineWrite(ZovOfflineTask* offline, int32_t option)
{
    return callHost(audioMasterOfflineWrite, 0, option, offline) != 0;
}

// The order differs from the parameter list: numNewAudioFiles goes out in index and numAudioFiles
// in value.
bool ZovEffectX::offlineStart(ZovAudioFile* audioFiles, int32_t numAudioFiles, int32_t numNewAudioFiles)
{
    return callHost(audioMasterOfflineStart, numNewAudioFiles, numAudioFiles, audioFiles) != 0;
}

int32_t ZovEffectX::offlineGetCurrentPass() { return callHost(audioMasterOfflineGetCurrentPass) != 0; }
int32_t ZovEffectX::offlineGetCurrentMetaPass() { return callHost(audioMasterOfflineGetCurrentMetaPass) != 0; }
// The rate goes out in opt, the one floating-point argument of the call. The plug-in's own
// sampleRate field stays as it is.
void ZovEffectX::setOutputSamplerate(float rate) { callHost(audioMasterSetOutputSampleRate, 0, 0, nullptr, rate); }

ZovSpeakerArrangement* ZovEffectX::getInputSpeakerArrangement()
{
    return reinterpret_cast<ZovSpeakerArrangement*>(callHost(audioMasterGetInputSpeakerArrangement));
}

ZovSpeakerArrangement* ZovEffectX::getOutputSpeakerArrangement()
{
    return reinterpret_cast<ZovSpeakerArrangement*>(callHost(audioMasterGetSpeakerArrangement));
}

bool ZovEffectX::getHostVendorString(char* text) { return callHost(audioMasterGetVendorString, 0, 0, text) != 0; }
bool ZovEffectX::getHostProductString(char* text) { return callHost(audioMasterGetProductString, 0, 0, text) != 0; }
int32_t ZovEffectX::getHostVendorVersion() { return int32_t(callHost(audioMasterGetVendorVersion)); }

intptr_t ZovEffectX::hostVendorSpecific(int32_t index, intptr_t value, void* ptr, float opt)
{
    return callHost(audioMasterVendorSpecific, index, value, ptr, opt);
}

int32_t ZovEffectX::canHostDo(char* text) { return callHost(audioMasterCanDo, 0, 0, text) != 0; }
int32_t ZovEffectX::getHostLanguage() { return int32_t(callHost(audioMasterGetLanguage)); }
void* ZovEffectX::openWindow(ZovWindow* window)
{
    return reinterpret_cast<void*>(callHost(audioMasterOpenWindow, 0, 0, window));
}
bool ZovEffectX::closeWindow(ZovWindow* window) { return callHost(audioMasterCloseWindow, 0, 0, window) != 0; }
void* ZovEffectX::getDirectory() { return reinterpret_cast<void*>(callHost(audioMasterGetDirectory)); }
bool ZovEffectX::updateDisplay() { return callHost(audioMasterUpdateDisplay) != 0; }
bool ZovEffectX::beginEdit(int32_t index) { return callHost(audioMasterBeginEdit, index) != 0; }
bool ZovEffectX::endEdit(int32_t index) { return callHost(audioMasterEndEdit, index) != 0; }

// A null request answers false without a call to the host, since && stops at its left side.
bool ZovEffectX::openFileSelector(ZovFileSelect* select)
{
    return select && callHost(audioMasterOpenFileSelector, 0, 0, select) != 0;
}

// --- defaults --------------------------------------------------------------------------------

int32_t ZovEffectX::processEvents(ZovEvents*) { return 0; }
bool ZovEffectX::canParameterBeAutomated(int32_t) { return true; }
bool ZovEffectX::string2parameter(int32_t, char*) { return false; }
float ZovEffectX::getChannelParameter(int32_t, int32_t) { return 0.0f; }
int32_t ZovEffectX::getNumCategories() { return 1; }
// The buffer stays untouched, so the 0 that the dispatcher passes on is the only sign that there
// is no name.
bool ZovEffectX::getProgramNameIndexed(int32_t, int32_t, char*) { return false; }
bool ZovEffectX::copyProgram(int32_t) { return false; }
void ZovEffectX::inputConnected(int32_t, bool) {}
void ZovEffectX::outputConnected(int32_t, bool) {}
bool ZovEffectX::getInputProperties(int32_t, ZovPinProperties*) { return false; }
bool ZovEffectX::getOutputProperties(int32_t, ZovPinProperties*) { return false; }
// Worked out from the record's flags at each call, so an effect that declared itself through
// isSynth needs no override here.
int32_t ZovEffectX::getPlugCategory() { return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown; }
void ZovEffectX::wantAsyncOperation(bool state) { setFlag(effFlagsExtIsAsync, state); }
void ZovEffectX::hasExternalBuffer(bool state) { setFlag(effFlagsExtHasBuffer, state); }
int32_t ZovEffectX::reportCurrentPosition() { return 0; }
float* ZovEffectX::reportDestinationBuffer() { return nullptr; }
bool ZovEffectX::offlineNotify(ZovAudioFile*, int32_t, bool) { return false; }
bool ZovEffectX::offlinePrepare(ZovOfflineTask*, int32_t) { return false; }
bool ZovEffectX::offlineRun(ZovOfflineTask*, int32_t) { return false; }
int32_t ZovEffectX::offlineGetNumPasses() { return 0; }
int32_t ZovEffectX::offlineGetNumMetaPasses() { return 0; }
// A setter despite its name: it sets or clears the bit that getPlugCategory tests, so
// isSynth(false) takes the default category back to kPlugCategUnknown.
void ZovEffectX::isSynth(bool state) { setFlag(effFlagsIsSynth, state); }
void ZovEffectX::noTail(bool state) { setFlag(effFlagsNoSoundInStop, state); }
bool ZovEffectX::processVariableIo(ZovVariableIo*) { return false; }
bool ZovEffectX::setSpeakerArrangement(ZovSpeakerArrangement*, ZovSpeakerArrangement*) { return false; }

// Clears what the caller passed, so one that ignores the false result still finds null and no
// stale pointer. Either argument may itself be null.
bool ZovEffectX::getSpeakerArrangement(ZovSpeakerArrangement** pluginInput, ZovSpeakerArrangement** pluginOutput)
{
    if (pluginInput)
        *pluginInput = nullptr;
    if (pluginOutput)
        *pluginOutput = nullptr;
    return false;
}

// Stores both values as given and doesn't go through setBlockSize or setSampleRate. An effect that
// derives coefficients or buffers in those two setters has to override this method as well.
void ZovEffectX::setBlockSizeAndSampleRate(int32_t size, float rate)
{
    blockSize = size;
    sampleRate = rate;
}

bool ZovEffectX::setBypass(bool) { return false; }
bool ZovEffectX::getEffectName(char*) { return false; }
bool ZovEffectX::getErrorText(char*) { return false; }
bool ZovEffectX::getVendorString(char*) { return false; }
bool ZovEffectX::getProductString(char*) { return false; }
int32_t ZovEffectX::getVendorVersion() { return 0; }
intptr_t ZovEffectX::vendorSpecific(int32_t, intptr_t, void*, float) { return 0; }
// 0 whatever the text is; an effect that supports a feature compares the text in its override.
intptr_t ZovEffectX::canDo(char*) { return 0; }
void* ZovEffectX::getIcon() { return nullptr; }
bool ZovEffectX::setViewPosition(int32_t, int32_t) { return false; }
int32_t ZovEffectX::getGetTailSize() { return 0; }
int32_t ZovEffectX::fxIdle() { return 0; }
bool ZovEffectX::getParameterProperties(int32_t, ZovParameterProperties*) { return false; }
bool ZovEffectX::keysRequired() { return false; }
int32_t ZovEffectX::getZovVersion() { return kZovVersion; }
int32_t ZovEffectX::getMidiProgramName(int32_t, ZovMidiProgramName*) { return 0; }
// The one default here that answers a negative number, so the reply can't be read as a count or an
// index.
int32_t ZovEffectX::getCurrentMidiProgram(int32_t, ZovMidiProgramName*) { return -1; }
int32_t ZovEffectX::getMidiProgramCategory(int32_t, ZovMidiProgramCategory*) { return 0; }
bool ZovEffectX::hasMidiProgramsChanged(int32_t) { return false; }
bool ZovEffectX::getMidiKeyName(int32_t, ZovMidiKeyName*) { return false; }
bool ZovEffectX::beginSetProgram() { return false; }
bool ZovEffectX::endSetProgram() { return false; }
