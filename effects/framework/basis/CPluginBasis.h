#pragma once
// The effect base of all effects: the programs of the bank in one block, the host's program,
// parameter and chunk requests, the shipped bank, value texts, and the decision when the
// algorithm must be rebuilt because the host changed something it depends on.

#include <atomic>
#include <vector>

#include "effects/framework/params/COpcodesBasis.h"
#include "effects/framework/zov/ZovEffectX.h"

class AEffGUIEditor;

// Each effect defines its shipped bank: two hexadecimal digits per byte of a whole bank chunk,
// and the size of that text including its terminating zero.
extern const char* strPresetData;
extern int32_t lPresetLength;

class CPluginBasis : public ZovEffectX {
public:
    CPluginBasis(audioMasterCallback audioMaster, int32_t numInputs, int32_t numOutputs, int32_t uniqueID,
                 int32_t numParams, int32_t numStored, int32_t numPrograms);
    ~CPluginBasis() override;

    // ZovEffect / ZovEffectX
    void setProgram(int32_t program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    int32_t getChunk(void** data, bool isPreset) override;
    int32_t setChunk(void* data, int32_t byteSize, bool isPreset) override;
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void setParameterAutomated(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterLabel(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;
    bool string2parameter(int32_t index, char* text) override;
    void setSampleRate(float rate) override;
    void setBlockSize(int32_t size) override;
    bool setSpeakerArrangement(ZovSpeakerArrangement* pluginInput, ZovSpeakerArrangement* pluginOutput) override;
    void process(float** inputs, float** outputs, int32_t sampleFrames) override;
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;
    bool getVendorString(char* text) override;
    int32_t getPlugCategory() override;
    int32_t fxIdle() override;
    void close() override;

    // Added by the effect base
    virtual void processSamples(float** inputs, float** outputs, int32_t sampleFrames, int32_t accumulate);
    virtual void getProgramName(char* text, int32_t program);
    virtual void setAboutBoxStrings(const char* a, const char* b, const char* c);
    virtual intptr_t onKeyDown(ZovKeyCode& key);
    virtual bool initialize();
    virtual void initPrograms();
    virtual void initAlgo();
    virtual void initUI();
    virtual void getProgParam(int32_t program);
    virtual void setProgParam(int32_t program);
    virtual void setDefaultBank();
    virtual int32_t getInChannelsConnected();
    virtual int32_t getOutChannelsConnected();
    virtual bool hostChanged();
    virtual void NewEditor();
    virtual void NewAlgo(int32_t inputs, int32_t sampleRate, int32_t outputs, int32_t blockSize);

    COpcodesBasis* getOpcodes() const { return opcodes; }
    int32_t getChunkSize() const { return chunkSize; }
    bool isAlgorithmReady() const { return algorithmReady.load(std::memory_order_acquire); }

protected:
    // The bytes of program p (chunkSize of them), null outside the bank.
    uint8_t* programData(int32_t p);
    const char* programName(int32_t p);
    AEffGUIEditor* guiEditor() const;
    void setAlgorithmReady(bool ready) { algorithmReady.store(ready, std::memory_order_release); }

    int32_t numParams = 0;
    int32_t numStored = 0;
    int32_t numPrograms = 0;
    int32_t nameSlot = 0;
    int32_t nameLength = 64;
    int32_t chunkSize = 0;
    std::vector<uint8_t> programBlock;     // every program's data, one after the other
    std::vector<uint8_t*> programs;        // per program numStored + 1 pointers into the block
    COpcodesBasis* opcodes = nullptr;      // made and destroyed by the effect class
    int32_t lastBlockSize = 0;
    int32_t lastInputs = 0;
    int32_t lastOutputs = 0;
    float lastSampleRate = 0.0f;
    bool arrangementChanged = false;
    std::atomic<bool> algorithmReady{false};
};
