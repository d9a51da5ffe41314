/*
 * Declares one class whose virtual methods run in two directions. Some are called by the
 * dispatcher when the host asks something, and an effect overrides these to give its own answer;
 * their defaults report that nothing is supported or do nothing in nearly every case. The others
 * are called by the effect and ask the host through callHost, so they need the callback given to
 * the constructor to get a real reply.
 */
#pragma once
// The ZOV 2 extensions of the effect base: the second half of the dispatcher and a method for
// each host callback opcode.

#include "effects/framework/zov/ZovEffect.h"

// An effect derives from this class and overrides just the answers it wants to change. The record
// the host works with and the fields that hold the current settings stay in ZovEffect.
class ZovEffectX : public ZovEffect {
public:
    ZovEffectX(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams);
    ~ZovEffectX() override;

    // An effect that overrides this again has to pass the opcodes it doesn't handle to
    // ZovEffectX::dispatcher, or the methods below are no longer reached from the host.
    intptr_t dispatcher(int32_t opCode, int32_t index, intptr_t value, void* ptr, float opt) override;

    virtual AEffEditor* getEditor();
    // The default argument belongs to the static type of the call: an override that declares
    // another default uses it only when called through its own type.
    virtual bool wantEvents(int32_t filter = 1);
    virtual ZovTimeInfo* getTimeInfo(int32_t filter);
    virtual int32_t tempoAt(int32_t pos);
    // Gets the host's pointer unchecked, so an override tests events for null before reading it.
    virtual int32_t processEvents(ZovEvents* events);
    virtual int32_t getNumAutomatableParameters();
    virtual int32_t getParameterQuantization();
    virtual bool canParameterBeAutomated(int32_t index);
    // text can be null here, as the dispatcher doesn't test it for this opcode.
    virtual bool string2parameter(int32_t index, char* text);
    virtual float getChannelParameter(int32_t channel, int32_t index);
    virtual int32_t getNumCategories();
    virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text);
    virtual bool copyProgram(int32_t destination);
    virtual bool ioChanged();
    virtual bool needIdle();
    virtual bool sizeWindow(int32_t width, int32_t height);
    // Returns the rate now in force, whether it is new or kept; the value passes through the float
    // field, so it has float precision.
    virtual double updateSampleRate();
    virtual int32_t updateBlockSize();
    virtual int32_t getInputLatency();
    virtual int32_t getOutputLatency();
    // The record belongs to another plug-in: use it without deleting it, and expect null.
    virtual ZovEffectRecord* getPreviousPlug(int32_t input);
    virtual ZovEffectRecord* getNextPlug(int32_t output);
    virtual void inputConnected(int32_t index, bool state);
    virtual void outputConnected(int32_t index, bool state);
    virtual bool getInputProperties(int32_t index, ZovPinProperties* properties);
    virtual bool getOutputProperties(int32_t index, ZovPinProperties* properties);
    virtual int32_t getPlugCategory();
    virtual int32_t willProcessReplacing();
    virtual int32_t getCurrentProcessLevel();
    virtual int32_t getAutomationState();
    virtual void wantAsyncOperation(bool state = true);
    virtual void hasExternalBuffer(bool state = true);
    virtual int32_t reportCurrentPosition();
    virtual float* reportDestinationBuffer();
    virtual bool offlineRead(ZovOfflineTask* offline, int32_t option, bool readSource = true);
    virtual bool offlineWrite(ZovOfflineTask* offline, int32_t option);
    virtual bool offlineStart(ZovAudioFile* audioFiles, int32_t numAudioFiles, int32_t numNewAudioFiles);
    virtual int32_t offlineGetCurrentPass();
    virtual int32_t offlineGetCurrentMetaPass();
    virtual bool offlineNotify(ZovAudioFile* ptr, int32_t numAudioFiles, bool start);
    virtual bool offlinePrepare(ZovOfflineTask* offline, int32_t count);
    virtual bool offlineRun(ZovOfflineTask* offline, int32_t count);
    virtual int32_t offlineGetNumPasses();
    virtual int32_t offlineGetNumMetaPasses();
    virtual void setOutputSamplerate(float samplerate);
    virtual ZovSpeakerArrangement* getInputSpeakerArrangement();
    virtual ZovSpeakerArrangement* getOutputSpeakerArrangement();
    virtual bool getHostVendorString(char* text);
    virtual bool getHostProductString(char* text);
    virtual int32_t getHostVendorVersion();
    virtual intptr_t hostVendorSpecific(int32_t index, intptr_t value, void* ptr, float opt);
    virtual int32_t canHostDo(char* text);
    // A constructor is a good place for this call, as the flag then stands before the host can ask
    // for the category.
    virtual void isSynth(bool state = true);
    virtual void noTail(bool state = true);
    virtual int32_t getHostLanguage();
    virtual void* openWindow(ZovWindow* window);
    virtual bool closeWindow(ZovWindow* window);
    virtual void* getDirectory();
    virtual bool updateDisplay();
    virtual bool processVariableIo(ZovVariableIo* varIo);
    virtual bool setSpeakerArrangement(ZovSpeakerArrangement* pluginInput, ZovSpeakerArrangement* pluginOutput);
    virtual bool getSpeakerArrangement(ZovSpeakerArrangement** pluginInput, ZovSpeakerArrangement** pluginOutput);
    virtual void setBlockSizeAndSampleRate(int32_t size, float rate);
    virtual bool setBypass(bool onOff);
    // The dispatcher calls this only with a non-null buffer. The buffer's size isn't passed, so an
    // override has to keep its text within the interface's limit. The same holds for the three
    // text methods that follow.
    virtual bool getEffectName(char* name);
    virtual bool getErrorText(char* text);
    virtual bool getVendorString(char* text);
    virtual bool getProductString(char* text);
    virtual int32_t getVendorVersion();
    virtual intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt);
    virtual intptr_t canDo(char* text);
    virtual void* getIcon();
    virtual bool setViewPosition(int32_t x, int32_t y);
    virtual int32_t getGetTailSize();
    virtual int32_t fxIdle();
    virtual bool getParameterProperties(int32_t index, ZovParameterProperties* properties);
    // Return true when the effect needs the keys; the dispatcher does the inversion the host
    // expects, so an override mustn't invert it too.
    virtual bool keysRequired();
    virtual int32_t getZovVersion();
    virtual int32_t getMidiProgramName(int32_t channel, ZovMidiProgramName* name);
    virtual int32_t getCurrentMidiProgram(int32_t channel, ZovMidiProgramName* current);
    virtual int32_t getMidiProgramCategory(int32_t channel, ZovMidiProgramCategory* category);
    virtual bool hasMidiProgramsChanged(int32_t channel);
    virtual bool getMidiKeyName(int32_t channel, ZovMidiKeyName* keyName);
    virtual bool beginSetProgram();
    virtual bool endSetProgram();
    virtual bool beginEdit(int32_t index);
    virtual bool endEdit(int32_t index);
    virtual bool openFileSelector(ZovFileSelect* select);
};
