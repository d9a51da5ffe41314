/*
 * Joins a C++ effect object to the plain record of function pointers that a host calls. The
 * constructor fills the record and stores the object's address in it; the static entry points
 * recover the object from there, call it and keep exceptions from reaching the host. The
 * dispatcher turns opcodes into method calls, whose defaults here do little or nothing, and
 * callHost carries requests the other way. The object is deleted by the effClose call, and the
 * text helpers at the end format values for display.
 */
#include "effects/framework/zov/ZovEffect.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "effects/framework/editor/AEffEditor.h"

// The capacity includes the terminator, so 9 allows 8 characters and longer text is cut. A null
// source gives an empty string. The bound is tested before source[n] is read, so no byte past the
// limit is touched.
void zovCopyText(char* destination, const char* source, size_t capacity)
{
    if (!destination || capacity == 0)
        return;
    size_t n = 0;
    if (source)
        while (n + 1 < capacity && source[n])
            ++n;
    if (n)
        std::memcpy(destination, source, n);
    destination[n] = 0;
}

ZovEffect::ZovEffect(audioMasterCallback master, int32_t programs, int32_t params)
    : audioMaster(master), numPrograms(programs), numParams(params)
{
    // Must come before the assignments below; it also leaves the flags and every field not set
    // here at zero.
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffectClass;
    cEffect.process = processClass;
    cEffect.setParameter = setParameterClass;
    cEffect.getParameter = getParameterClass;
    cEffect.numPrograms = programs;
    cEffect.numParams = params;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    // The link back from record to object; without it the static entry points find no effect and
    // do nothing.
    cEffect.object = this;
    cEffect.uniqueID = kEffectDefaultUniqueID;
    cEffect.version = 1;
    // This entry is filled in regardless, but the flag that announces it stays clear until
    // canProcessReplacing(true).
    cEffect.processReplacing = processClassReplacing;
}

// The effect owns its editor. This runs after the destructors of derived classes, so an editor
// deleted here can no longer use their members.
ZovEffect::~ZovEffect() { delete editor; }

// Takes ownership of the new editor. Setting the same one again must return early, or the delete
// would destroy the editor being kept. Null removes the editor and clears the flag.
void ZovEffect::setEditor(AEffEditor* newEditor)
{
    if (editor == newEditor)
        return;
    delete editor;
    editor = newEditor;
    setFlag(effFlagsHasEditor, editor != nullptr);
}

void ZovEffect::setFlag(int32_t flag, bool state)
{
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

// Without a host callback the answer is 0, which callers cannot tell from a host that answers 0.
intptr_t ZovEffect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

// --- plain entry points ----------------------------------------------------------------------

static ZovEffect* effectOf(ZovEffectRecord* e) { return e ? static_cast<ZovEffect*>(e->object) : nullptr; }

intptr_t ZovEffect::dispatchEffectClass(ZovEffectRecord* e, int32_t opCode, int32_t index, intptr_t value, void* ptr,
                                          float opt)
{
    ZovEffect* effect = effectOf(e);
    if (!effect)
        return 0;
    intptr_t result = 0;
    // The caller is plain C in form, so an exception must not leave this function; a failed call
    // answers 0.
    try {
        result = effect->dispatcher(opCode, index, value, ptr, opt);
    } catch (...) {
        result = 0;
    }
    // The object is deleted even if its close() threw. The record is a member of the object and
    // goes with it, so the host must not use it after this call. The dispatcher itself answers 0
    // for effClose; the 1 comes from here.
    if (opCode == effClose) {
        try {
            delete effect;
        } catch (...) {
        }
        return 1;
    }
    return result;
}

// Runs one call on the record's object; whatever it throws stays here.
template <class Call>
static void guarded(ZovEffectRecord* e, Call call)
{
    if (ZovEffect* effect = effectOf(e)) {
        try {
            call(effect);
        } catch (...) {
        }
    }
}

float ZovEffect::getParameterClass(ZovEffectRecord* e, int32_t index)
{
    // The value is kept outside the call so that a missing object or an exception gives 0.
    float value = 0.0f;
    guarded(e, [&](ZovEffect* effect) { value = effect->getParameter(index); });
    return value;
}

void ZovEffect::setParameterClass(ZovEffectRecord* e, int32_t index, float value)
{
    guarded(e, [&](ZovEffect* effect) { effect->setParameter(index, value); });
}

// If the effect throws midway, the outputs keep whatever was written up to then.
void ZovEffect::processClass(ZovEffectRecord* e, float** inputs, float** outputs, int32_t sampleFrames)
{
    guarded(e, [&](ZovEffect* effect) { effect->process(inputs, outputs, sampleFrames); });
}

void ZovEffect::processClassReplacing(ZovEffectRecord* e, float** inputs, float** outputs, int32_t sampleFrames)
{
    guarded(e, [&](ZovEffect* effect) { effect->processReplacing(inputs, outputs, sampleFrames); });
}

// --- dispatcher ------------------------------------------------------------------------------

intptr_t ZovEffect::dispatcher(int32_t opCode, int32_t index, intptr_t value, void* ptr, float opt)
{
    // Each opcode chooses which of index, value, ptr and opt it reads: the sample rate arrives in
    // opt, the block size in value. Text opcodes with a null ptr are skipped, editor opcodes
    // without an editor answer 0, and so do unknown opcodes.
    switch (opCode) {
    case effOpen: open(); return 0;
    case effClose: close(); return 0;
    case effSetProgram:
        // Checked at full width before narrowing; a 64-bit value of 4294967296 would otherwise
        // turn into program 0.
        if (value >= 0 && value < numPrograms)
            setProgram(int32_t(value));
        return 0;
    case effGetProgram: return getProgram();
    case effSetProgramName: if (ptr) setProgramName(static_cast<char*>(ptr)); return 0;
    case effGetProgramName: if (ptr) getProgramName(static_cast<char*>(ptr)); return 0;
    case effGetParamLabel: if (ptr) getParameterLabel(index, static_cast<char*>(ptr)); return 0;
    case effGetParamDisplay: if (ptr) getParameterDisplay(index, static_cast<char*>(ptr)); return 0;
    case effGetParamName: if (ptr) getParameterName(index, static_cast<char*>(ptr)); return 0;
    // Scales a level of 1.0 to 32767; the cast drops the fraction, so 0.5 gives 16383.
    case effGetVu: return intptr_t(getVu() * 32767.0f);
    case effSetSampleRate: setSampleRate(opt); return 0;
    case effSetBlockSize: setBlockSize(int32_t(value)); return 0;
    // Zero switches processing off, and any other value switches it on.
    case effMainsChanged:
        if (value == 0)
            suspend();
        else
            resume();
        return 0;
    case effEditGetRect: return editor ? editor->getRect(static_cast<ERect**>(ptr)) : 0;
    case effEditOpen: return editor ? editor->open(ptr) : 0;
    case effEditClose: if (editor) editor->close(); return 0;
    case effEditDraw: if (editor) editor->draw(static_cast<ERect*>(ptr)); return 0;
    case effEditMouse: return editor ? editor->mouse(index, int32_t(value)) : 0;
    case effEditKey: return editor ? editor->key(int32_t(value)) : 0;
    case effEditIdle: if (editor) editor->idle(); return 0;
    case effEditTop: if (editor) editor->top(); return 0;
    case effEditSleep: if (editor) editor->sleep(); return 0;
    case effIdentify: return kEffectIdentify;
    case effGetChunk: return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
        // The size is bounded to what the signature can carry; the base copies no more than a bank.
        return ptr && value > 0 ? setChunk(ptr, int32_t(value > INT32_MAX ? INT32_MAX : value), index != 0) : 0;
    default: return 0;
    }
}

// --- defaults --------------------------------------------------------------------------------

void ZovEffect::setParameter(int32_t, float) {}
float ZovEffect::getParameter(int32_t) { return 0.0f; }

// The value is set before the host is told, so a host that reads the parameter back during the
// callback sees the new one.
void ZovEffect::setParameterAutomated(int32_t index, float value)
{
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void ZovEffect::process(float**, float**, int32_t) {}
void ZovEffect::processReplacing(float**, float**, int32_t) {}
void ZovEffect::open() {}
void ZovEffect::close() {}
int32_t ZovEffect::getProgram() { return curProgram; }
// No range check here: the dispatcher filters the host's requests, and a direct caller must pass a
// valid program itself.
void ZovEffect::setProgram(int32_t program) { curProgram = program; }
void ZovEffect::setProgramName(char*) {}
// The text defaults write an empty string, so the host never reads an unset buffer.
void ZovEffect::getProgramName(char* name) { zovCopyText(name, "", kZovMaxProgNameLen); }
void ZovEffect::getParameterLabel(int32_t, char* label) { zovCopyText(label, "", kZovMaxParamStrLen); }
void ZovEffect::getParameterDisplay(int32_t, char* text) { zovCopyText(text, "", kZovMaxDisplayLen); }
void ZovEffect::getParameterName(int32_t, char* text) { zovCopyText(text, "", kZovMaxParamStrLen); }
float ZovEffect::getVu() { return 0.0f; }
int32_t ZovEffect::getChunk(void**, bool) { return 0; }
int32_t ZovEffect::setChunk(void*, int32_t, bool) { return 0; }
// The stored rate also feeds Hz2string and ms2string, so their texts change with it.
void ZovEffect::setSampleRate(float rate) { sampleRate = rate; }
void ZovEffect::setBlockSize(int32_t size) { blockSize = size; }
void ZovEffect::suspend() {}
void ZovEffect::resume() {}
// This and the setters below only change the record; none of them notifies the host.
void ZovEffect::setUniqueID(int32_t id) { cEffect.uniqueID = id; }
void ZovEffect::setNumInputs(int32_t inputs) { cEffect.numInputs = inputs; }
void ZovEffect::setNumOutputs(int32_t outputs) { cEffect.numOutputs = outputs; }
void ZovEffect::hasVu(bool state) { setFlag(effFlagsHasVu, state); }
void ZovEffect::hasClip(bool state) { setFlag(effFlagsHasClip, state); }
void ZovEffect::canMono(bool state) { setFlag(effFlagsCanMono, state); }
void ZovEffect::canProcessReplacing(bool state) { setFlag(effFlagsCanReplacing, state); }
void ZovEffect::programsAreChunks(bool state) { setFlag(effFlagsProgramChunks, state); }
void ZovEffect::setRealtimeQualities(int32_t qualities) { cEffect.realQualities = qualities; }
void ZovEffect::setOfflineQualities(int32_t qualities) { cEffect.offQualities = qualities; }
void ZovEffect::setInitialDelay(int32_t delay) { cEffect.initialDelay = delay; }
float ZovEffect::getSampleRate() { return sampleRate; }
int32_t ZovEffect::getBlockSize() { return blockSize; }

int32_t ZovEffect::getMasterVersion()
{
    // Version 1 stands in both for no host and for a host that answers 0.
    if (!audioMaster)
        return 1;
    intptr_t version = callHost(audioMasterVersion);
    return version ? int32_t(version) : 1;
}

int32_t ZovEffect::getCurrentUniqueId() { return int32_t(callHost(audioMasterCurrentId)); }
void ZovEffect::masterIdle() { callHost(audioMasterIdle); }

// The host answers 0 for a connected pin.
bool ZovEffect::isInputConnected(int32_t input)
{
    // The last argument picks the side, 0 for inputs and 1 for outputs. With no host a pin counts
    // as connected, and so it does with a host that answers 0 to opcodes it does not know.
    return audioMaster ? callHost(audioMasterPinConnected, input, 0) == 0 : true;
}

bool ZovEffect::isOutputConnected(int32_t output)
{
    return audioMaster ? callHost(audioMasterPinConnected, output, 1) == 0 : true;
}

// --- value texts -----------------------------------------------------------------------------

static constexpr char kHuge[] = " Huge!  ";

// Writes at most 8 characters and the terminator, so text needs 9 bytes. The sign, point and whole
// digits are counted in used, and decimals fill the rest: -12.5 uses 4 and becomes "-12.5000".
// Decimals are cut, not rounded, so two thirds shows as "0.666666".
void ZovEffect::float2string(float value, char* text)
{
    if (!text)
        return;
    double v = value;
    int32_t used = 0;
    bool negative = false;
    // Tested first because NaN fails every comparison below and would reach the integer
    // conversion, where its result is undefined.
    if (std::isnan(v)) {   // a value from a damaged chunk: no digits to show
        zovCopyText(text, kHuge, 9);
        return;
    }
    if (v < 0) {
        negative = true;
        used = 1;
        v = -v;
        if (v > 9999999.0) {
            zovCopyText(text, kHuge, 9);
            return;
        }
    } else if (v > 99999999.0) {
        zovCopyText(text, kHuge, 9);
        return;
    }

    // Digits before the point, right to left, into a scratch buffer of 8 characters.
    char scratch[9] = {};
    int32_t pos = 8;
    uint32_t integer = uint32_t(v);
    double fraction = v - double(integer);
    used += 1;   // the point
    // The body runs at least once so that values below 1 still get their leading "0".
    do {
        scratch[--pos] = char('0' + integer % 10);
        integer /= 10;
        ++used;
    } while (integer >= 1 && used < 8);
    if (negative)
        scratch[--pos] = '-';

    int32_t length = 0;
    for (int32_t i = pos; i < 8; ++i)
        text[length++] = scratch[i];
    text[length++] = '.';

    // The point and at least one digit are already counted, so left is at most 6 and the scaled
    // fraction stays below 1000000, well within uint32_t.
    int32_t left = 8 - used;
    if (left > 0) {
        double scaled = fraction * std::pow(10.0, left);
        uint32_t digits = uint32_t(scaled);
        char tail[9] = {};
        // Filling from the right for exactly left places keeps the zeros after the point: 0.05
        // scales to 50000 and is written as "050000".
        for (int32_t i = left - 1; i >= 0; --i) {
            tail[i] = char('0' + digits % 10);
            digits /= 10;
        }
        for (int32_t i = 0; i < left; ++i)
            text[length++] = tail[i];
    }
    text[length] = 0;
}

void ZovEffect::long2string(int32_t value, char* text)
{
    if (!text)
        return;
    if (value >= 100000000) {
        zovCopyText(text, kHuge, 9);
        return;
    }
    // Large enough for the longest int32_t, 11 characters with its sign. Short numbers are padded
    // on the left to 7, so 42 gets five spaces before it.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%7d", value);
    zovCopyText(text, buffer, 9);
}

// Takes a linear factor, not decibels: 1 shows as 0 dB and 10 as "20.00000". Zero and negative
// factors have no finite logarithm and get the infinity text instead.
void ZovEffect::dB2string(float value, char* text)
{
    if (!text)
        return;
    if (value <= 0.0f) {
        // "-" and the infinity sign (Mac Roman 0xB0).
        const char infinite[] = {' ', ' ', ' ', '-', char(0xB0), ' ', ' ', ' ', 0};
        zovCopyText(text, infinite, 9);
        return;
    }
    float2string(float(20.0 * std::log10(double(value))), text);
}

// Takes a period in samples: 100 samples at a rate of 44100 give "441.0000". A period of 0 shows
// as 0 to avoid the division.
void ZovEffect::Hz2string(float samples, char* text)
{
    float2string(samples != 0.0f ? sampleRate / samples : 0.0f, text);
}

// Takes a duration in samples: 441 at a rate of 44100 give "10.00000". The arithmetic is done in
// double and narrowed only for the text.
void ZovEffect::ms2string(float samples, char* text)
{
    float2string(float(double(samples) * 1000.0 / double(sampleRate)), text);
}
