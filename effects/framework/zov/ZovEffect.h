#pragma once
// The generic ZOV effect base: turns the record's plain entry points into virtual calls on the
// object and wraps the host callback. Every entry point that the host calls catches whatever the
// object throws, so no exception ever leaves the plug-in.

#include "include/zov2/zov2.h"

class AEffEditor;

class ZovEffect {
public:
    ZovEffect(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams);
    virtual ~ZovEffect();

    virtual void setParameter(int32_t index, float value);
    virtual float getParameter(int32_t index);
    virtual void setParameterAutomated(int32_t index, float value);
    virtual void process(float** inputs, float** outputs, int32_t sampleFrames);
    virtual void processReplacing(float** inputs, float** outputs, int32_t sampleFrames);
    virtual intptr_t dispatcher(int32_t opCode, int32_t index, intptr_t value, void* ptr, float opt);
    virtual void open();
    virtual void close();
    virtual int32_t getProgram();
    virtual void setProgram(int32_t program);
    virtual void setProgramName(char* name);
    virtual void getProgramName(char* name);
    virtual void getParameterLabel(int32_t index, char* label);
    virtual void getParameterDisplay(int32_t index, char* text);
    virtual void getParameterName(int32_t index, char* text);
    virtual float getVu();
    virtual int32_t getChunk(void** data, bool isPreset);
    virtual int32_t setChunk(void* data, int32_t byteSize, bool isPreset);
    virtual void setSampleRate(float rate);
    virtual void setBlockSize(int32_t size);
    virtual void suspend();
    virtual void resume();
    virtual void setUniqueID(int32_t id);
    virtual void setNumInputs(int32_t inputs);
    virtual void setNumOutputs(int32_t outputs);
    virtual void hasVu(bool state = true);
    virtual void hasClip(bool state = true);
    virtual void canMono(bool state = true);
    virtual void canProcessReplacing(bool state = true);
    virtual void programsAreChunks(bool state = true);
    virtual void setRealtimeQualities(int32_t qualities);
    virtual void setOfflineQualities(int32_t qualities);
    virtual void setInitialDelay(int32_t delay);
    virtual float getSampleRate();
    virtual int32_t getBlockSize();
    virtual int32_t getMasterVersion();
    virtual int32_t getCurrentUniqueId();
    virtual void masterIdle();
    virtual bool isInputConnected(int32_t input);
    virtual bool isOutputConnected(int32_t output);
    virtual void dB2string(float value, char* text);
    virtual void Hz2string(float samples, char* text);
    virtual void ms2string(float samples, char* text);
    virtual void float2string(float value, char* text);
    virtual void long2string(int32_t value, char* text);

    ZovEffectRecord* getEffectRecord() { return &cEffect; }
    AEffEditor* getEditorPtr() const { return editor; }
    // Attaches (and owns) the editor; sets or clears the record's has-editor flag.
    void setEditor(AEffEditor* newEditor);
    audioMasterCallback getAudioMaster() const { return audioMaster; }

    // The plain entry points stored in the record.
    static intptr_t dispatchEffectClass(ZovEffectRecord* e, int32_t opCode, int32_t index, intptr_t value, void* ptr,
                                        float opt);
    static float getParameterClass(ZovEffectRecord* e, int32_t index);
    static void setParameterClass(ZovEffectRecord* e, int32_t index, float value);
    static void processClass(ZovEffectRecord* e, float** inputs, float** outputs, int32_t sampleFrames);
    static void processClassReplacing(ZovEffectRecord* e, float** inputs, float** outputs, int32_t sampleFrames);

protected:
    // One call to the host; 0 without a callback.
    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
    void setFlag(int32_t flag, bool state);

    float sampleRate = 44100.0f;
    AEffEditor* editor = nullptr;
    audioMasterCallback audioMaster = nullptr;
    int32_t numPrograms = 0;
    int32_t numParams = 0;
    int32_t curProgram = 0;
    int32_t blockSize = 1024;
    ZovEffectRecord cEffect{};
};

// Copies a terminated text into a buffer of capacity bytes, always terminating it.
void zovCopyText(char* destination, const char* source, size_t capacity);
