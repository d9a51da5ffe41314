/*
 * Keeps a bank of programs as bytes and moves values between that bank, the live parameters in
 * opcodes, the editor and the host. getProgParam copies live values into a program and
 * setProgParam loads a program into the live values; program changes and chunks are built on these
 * two. Until opcodes is set and initPrograms has run, the bank is empty and program and chunk
 * requests do nothing. Audio reaches processSamples only while the algorithm is marked ready, and
 * hostChanged compares the host's current setup with the last one recorded.
 */
#include "effects/framework/basis/CPluginBasis.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "effects/framework/editor/AEffGUIEditor.h"
#include "foundation/object/ByteOrder.h"

// numStored is never below numParams: 16 parameters with 10 stored give 16. nameSlot copies the
// member, not the argument, so numStored must stay declared before it.
CPluginBasis::CPluginBasis(audioMasterCallback master, int32_t numIn, int32_t numOut, int32_t uniqueID,
                           int32_t params, int32_t stored, int32_t progs)
    : ZovEffectX(master, progs, params), numParams(params), numStored(stored < params ? params : stored),
      numPrograms(progs), nameSlot(numStored), lastInputs(numIn), lastOutputs(numOut)
{
    setUniqueID(uniqueID);
    setNumInputs(numIn);
    setNumOutputs(numOut);
    canMono();
    canProcessReplacing();
    programsAreChunks();
    curProgram = 0;
}

CPluginBasis::~CPluginBasis() = default;

// Null without an editor or when the editor is of another class, so callers test the result.
AEffGUIEditor* CPluginBasis::guiEditor() const { return dynamic_cast<AEffGUIEditor*>(editor); }

uint8_t* CPluginBasis::programData(int32_t p)
{
    if (p < 0 || p >= numPrograms || programs.empty())
        return nullptr;
    // Each program has numStored + 1 pointers, the last one for its name. With numStored 20,
    // program 2 starts at entry 42 and its name is entry 62. The first pointer is also the start
    // of the program's bytes.
    return programs[size_t(p) * size_t(numStored + 1)];
}

const char* CPluginBasis::programName(int32_t p)
{
    if (p < 0 || p >= numPrograms || programs.empty())
        return nullptr;
    return reinterpret_cast<const char*>(programs[size_t(p) * size_t(numStored + 1) + size_t(nameSlot)]);
}

bool CPluginBasis::initialize()
{
    initUI();
    return true;
}

// One block holds every program; the pointer lists point into it. Sizes come from the
// containers, so the lists hold real pointers whatever their width.
void CPluginBasis::initPrograms()
{
    if (!opcodes || numPrograms <= 0)
        return;
    // A plain parameter takes the 4 bytes of a float. Ten of them and one array of 100 bytes make
    // 140, and 204 with the 64 bytes of the name.
    int32_t dataSize = 0;
    for (int32_t i = 0; i < numStored; ++i)
        dataSize += opcodes->isParamArray(i) ? opcodes->getArraySize(i) : 4;
    chunkSize = dataSize + nameLength;
    // The lists point into this block, so whatever resizes it must rebuild them too.
    programBlock.assign(size_t(numPrograms) * size_t(chunkSize), 0);
    programs.assign(size_t(numPrograms) * size_t(numStored + 1), nullptr);
    for (int32_t p = 0; p < numPrograms; ++p) {
        uint8_t* at = programBlock.data() + size_t(p) * size_t(chunkSize);
        uint8_t** list = programs.data() + size_t(p) * size_t(numStored + 1);
        for (int32_t i = 0; i < numStored; ++i) {
            list[i] = at;
            at += opcodes->isParamArray(i) ? opcodes->getArraySize(i) : 4;
        }
        list[nameSlot] = at;
    }
    // Each program begins as a copy of the live values under the name Init 1, Init 2 and so on;
    // the shipped bank then overwrites them if it fits.
    for (int32_t p = 0; p < numPrograms; ++p) {
        getProgParam(p);
        char name[32];
        std::snprintf(name, sizeof name, "Init %d", p + 1);
        zovCopyText(reinterpret_cast<char*>(programs[size_t(p) * size_t(numStored + 1) + size_t(nameSlot)]), name,
                    size_t(nameLength));
    }
    setDefaultBank();
    // A loaded default bank has already reached the live values, so the store at the start of
    // setProgram does not put the initial ones back over it.
    if (editor)
        setProgram(0);
}

static int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void CPluginBasis::setDefaultBank()
{
    if (!strPresetData || chunkSize <= 0)
        return;
    int64_t bankSize = int64_t(numPrograms) * chunkSize;
    // The text must fit the bank exactly: two programs of 204 bytes need 816 digits and the
    // terminating zero, 817 in all. Otherwise the Init programs stay.
    if (int64_t(lPresetLength) != bankSize * 2 + 1)
        return;
    std::vector<uint8_t> bank(size_t(bankSize), 0);
    for (int64_t k = 0; k < bankSize; ++k) {
        // A pair that is not hexadecimal reads as far as it goes, as "%X" would.
        int hi = hexDigit(strPresetData[2 * k]);
        int lo = hi < 0 ? -1 : hexDigit(strPresetData[2 * k + 1]);
        // "7F" gives 127, "7G" gives 7 and "G7" gives 0.
        bank[size_t(k)] = uint8_t(hi < 0 ? 0 : lo < 0 ? hi : hi * 16 + lo);
    }
    setChunk(bank.data(), int32_t(bankSize), false);
}

void CPluginBasis::getProgParam(int32_t p)
{
    if (!opcodes || !programData(p))
        return;
    uint8_t** list = programs.data() + size_t(p) * size_t(numStored + 1);
    for (int32_t i = 0; i < numStored; ++i) {
        // Floats are stored as their bits with the high byte first, so a chunk does not depend on
        // the machine's byte order: 1.0 becomes 3F 80 00 00.
        if (opcodes->isParamArray(i))
            opcodes->showParamArray(i, list[i], 0, 0);
        else
            lumetra::storeBE32(list[i], std::bit_cast<uint32_t>(getParameter(i)));
    }
}

void CPluginBasis::setProgParam(int32_t p)
{
    if (!opcodes || !programData(p))
        return;
    // Stays above zero while the values are being set. It is a count, not a flag, so that loads
    // may overlap.
    opcodes->loadDepth.fetch_add(1, std::memory_order_relaxed);
    AEffGUIEditor* gui = guiEditor();
    uint8_t** list = programs.data() + size_t(p) * size_t(numStored + 1);
    for (int32_t i = 0; i < numStored; ++i) {
        if (opcodes->isParamArray(i)) {
            int32_t size = opcodes->getArraySize(i);
            opcodes->setParamArray(i, list[i], size, 0);
            // Arrays bypass setParameter, which tells the editor about single values, so the
            // editor is told here.
            if (gui)
                gui->setParamArray(i, list[i], size, 0);
        } else {
            setParameter(i, std::bit_cast<float>(lumetra::loadBE32(list[i])));
        }
    }
    // Lowers the count but never below zero, which a plain subtraction could do. A failed exchange
    // reloads depth, and the loop ends if it has become zero meanwhile.
    int16_t depth = opcodes->loadDepth.load(std::memory_order_relaxed);
    while (depth > 0 && !opcodes->loadDepth.compare_exchange_weak(depth, int16_t(depth - 1))) {
    }
}

void CPluginBasis::setProgram(int32_t p)
{
    if (p < 0 || p >= numPrograms)
        return;
    // The live values go back into the old program first; without this, edits made since it was
    // loaded would be lost.
    getProgParam(curProgram);
    setProgParam(p);
    curProgram = p;
}

void CPluginBasis::setProgramName(char* text)
{
    // The cast is sound because the name lies in programBlock, which is writable; programName only
    // adds the const.
    if (char* name = const_cast<char*>(programName(curProgram)))
        zovCopyText(name, text, size_t(nameLength));
}

void CPluginBasis::getProgramName(char* text) { getProgramName(text, curProgram); }

void CPluginBasis::getProgramName(char* text, int32_t p)
{
    // A program outside the bank has an empty name.
    const char* name = programName(p);
    zovCopyText(text, name ? name : "", kZovMaxProgNameLen);
}

int32_t CPluginBasis::getChunk(void** data, bool isPreset)
{
    if (!data || programBlock.empty())
        return 0;
    // Brings the block up to date with edits to the current program. The caller gets a pointer
    // into the block itself, so the effect keeps ownership and later stores change the bytes
    // behind it.
    getProgParam(curProgram);
    *data = isPreset ? programData(curProgram) : programData(0);
    return isPreset ? chunkSize : chunkSize * numPrograms;
}

int32_t CPluginBasis::setChunk(void* data, int32_t byteSize, bool isPreset)
{
    if (!data || byteSize <= 0 || programBlock.empty())
        return 0;
    uint8_t* destination = isPreset ? programData(curProgram) : programData(0);
    int32_t room = isPreset ? chunkSize : chunkSize * numPrograms;
    // A longer chunk is cut, and a shorter one replaces only the front: 100 bytes into a program
    // of 204 leave the last 104 as they were.
    int32_t n = std::min(byteSize, room);
    std::memcpy(destination, data, size_t(n));
    // Names stay terminated whatever the chunk held.
    for (int32_t p = 0; p < numPrograms; ++p)
        reinterpret_cast<char*>(programs[size_t(p) * size_t(numStored + 1) + size_t(nameSlot)])[nameLength - 1] = 0;
    // Makes the new bytes audible and visible; live edits not yet stored in the block are
    // replaced.
    setProgParam(curProgram);
    return 0;
}

void CPluginBasis::setParameter(int32_t i, float v)
{
    if (!opcodes || i < 0 || i >= numStored)
        return;
    // Indexes below numParams use the host's scale, the rest the parameter's own. getParameter
    // splits at the same index, so a stored value loads back on the scale it was saved in.
    if (i < numParams) {
        opcodes->setParamValueZOV(i, v);
        // The editor gets the value after conversion both ways, not the raw input.
        v = opcodes->transformToZOVval(i, opcodes->transformFromZOVval(i, v));
    } else {
        v = opcodes->heldParamValue(i, v);
        opcodes->setParamValue(i, v);
    }
    if (AEffGUIEditor* gui = guiEditor())
        gui->setParameter(i, v);
}

float CPluginBasis::getParameter(int32_t i)
{
    if (!opcodes)
        return 0.0f;
    return i < numParams ? opcodes->showParamValueZOV(i) : opcodes->showParamValue(i);
}

void CPluginBasis::setParameterAutomated(int32_t i, float v)
{
    // With fewer than 5 steps the host gets the old value first and then the new one. This must
    // come before setParameter, which overwrites the old value.
    if (opcodes && opcodes->getNumSteps(i) < 5.0f)
        callHost(audioMasterAutomate, i, 0, nullptr, opcodes->getParamValueZOV(i));
    setParameter(i, v);
    callHost(audioMasterAutomate, i, 0, nullptr, v);
}

void CPluginBasis::getParameterName(int32_t i, char* text)
{
    zovCopyText(text, opcodes ? opcodes->getParamName(i) : "", kZovMaxParamStrLen);
}

void CPluginBasis::getParameterLabel(int32_t i, char* text)
{
    zovCopyText(text, opcodes ? opcodes->getParamLabel(i) : "", kZovMaxParamStrLen);
}

void CPluginBasis::getParameterDisplay(int32_t i, char* text)
{
    float2string(opcodes ? opcodes->showParamValue(i) : 0.0f, text);
}

bool CPluginBasis::string2parameter(int32_t i, char* text)
{
    // A null text changes nothing and still answers true.
    if (!text)
        return true;
    if (!opcodes)
        return false;
    char buffer[kZovMaxDisplayLen];
    zovCopyText(buffer, text, sizeof buffer);
    // "3,5" reads as 3.5. Reading stops at the first character that does not fit, so "3,5 dB"
    // gives 3.5 as well, and "1,000" gives 1.
    for (char* c = buffer; *c; ++c)
        if (*c == ',')
            *c = '.';
    // Read with a point whatever the user's locale; a text without a number changes nothing.
    const char* begin = buffer;
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    if (*begin == '+')
        ++begin;
    float x = 0.0f;
    auto [end, error] = std::from_chars(begin, buffer + std::strlen(buffer), x);
    if (error != std::errc() || end == begin)
        return false;
    // The typed number is on the parameter's own scale, so it is not converted from the host's.
    opcodes->setParamValue(i, opcodes->heldParamValue(i, x));
    return true;
}

void CPluginBasis::setSampleRate(float rate)
{
    // Keeping the old rate lets hostChanged see the difference. The new rate is set before
    // initAlgo, so an override can read it.
    lastSampleRate = sampleRate;
    sampleRate = rate;
    initAlgo();
    if (AEffGUIEditor* gui = guiEditor())
        gui->setSampleRate(rate);
}

void CPluginBasis::setBlockSize(int32_t n)
{
    // Without this test, repeating a size would copy it into lastBlockSize and hide a change
    // hostChanged has not seen yet.
    if (n != blockSize) {
        lastBlockSize = blockSize;
        blockSize = n;
    }
}

bool CPluginBasis::setSpeakerArrangement(ZovSpeakerArrangement*, ZovSpeakerArrangement*)
{
    // Only notes the request; hostChanged acts on the flag and clears it.
    arrangementChanged = true;
    return true;
}

// 1 for a single pin; else the highest n whose pin n - 1 is connected (0 when none is).
template <class IsConnected>
static int32_t connectedPins(int32_t pins, IsConnected isConnected)
{
    if (pins == 1)
        return 1;
    // Counts from the top, so gaps are included: of 4 pins with 0 and 2 connected the result is 3.
    for (int32_t n = pins; n > 0; --n)
        if (isConnected(n - 1))
            return n;
    return 0;
}

int32_t CPluginBasis::getInChannelsConnected()
{
    return connectedPins(cEffect.numInputs, [this](int32_t pin) { return isInputConnected(pin); });
}

int32_t CPluginBasis::getOutChannelsConnected()
{
    return connectedPins(cEffect.numOutputs, [this](int32_t pin) { return isOutputConnected(pin); });
}

bool CPluginBasis::hostChanged()
{
    int32_t in = getInChannelsConnected();
    int32_t out = getOutChannelsConnected();
    // Answers true on every call until the algorithm is ready. After that a change is reported
    // once, because the new setup is recorded below.
    if (isAlgorithmReady() && in == lastInputs && out == lastOutputs && !arrangementChanged &&
        sampleRate == lastSampleRate && blockSize == lastBlockSize)
        return false;
    lastSampleRate = sampleRate;
    lastBlockSize = blockSize;
    lastInputs = in;
    lastOutputs = out;
    arrangementChanged = false;
    return true;
}

void CPluginBasis::process(float** inputs, float** outputs, int32_t sampleFrames)
{
    // The acquire load pairs with the release store in setAlgorithmReady: a thread that sees true
    // also sees what was written before it. Until then the outputs are left untouched.
    if (isAlgorithmReady())
        processSamples(inputs, outputs, sampleFrames, 1);
}

void CPluginBasis::processReplacing(float** inputs, float** outputs, int32_t sampleFrames)
{
    if (isAlgorithmReady())
        processSamples(inputs, outputs, sampleFrames, 0);
}

void CPluginBasis::processSamples(float**, float**, int32_t, int32_t) {}

intptr_t CPluginBasis::vendorSpecific(int32_t index, intptr_t value, void*, float opt)
{
    // Both numbers must match for opt to be taken as wheel movement; 1 is returned only if the
    // editor used it.
    if (editor && index == kZovWheelIndex && value == kZovWheelValue)
        return editor->onWheel(opt) ? 1 : 0;
    return 0;
}

bool CPluginBasis::getVendorString(char* text)
{
    zovCopyText(text, "VDR", kZovMaxVendorStrLen);
    return true;
}

int32_t CPluginBasis::getPlugCategory() { return kPlugCategEffect; }
intptr_t CPluginBasis::onKeyDown(ZovKeyCode&) { return 0; }
int32_t CPluginBasis::fxIdle() { return 0; }
void CPluginBasis::close() {}
void CPluginBasis::setAboutBoxStrings(const char*, const char*, const char*) {}
// Empty, but initialize calls initUI and setSampleRate calls initAlgo, so an override runs at
// those points.
void CPluginBasis::initUI() {}
void CPluginBasis::initAlgo() {}
void CPluginBasis::NewEditor() {}
void CPluginBasis::NewAlgo(int32_t, int32_t, int32_t, int32_t) {}
