#pragma once
// A processing unit of the audio operator graph: a studio device whose ports are audio
// nodes. It hosts a processor in the ZOV 2 effect layout (a plug-in instance, or a record a
// built-in operator fills in), or overrides `process` with built-in arithmetic.
//
// Threads: `process`, `flushParameterEvents` and the reading of the tables run on the audio
// threads; everything else on the main thread. Table entries are stored and loaded
// atomically, and a table changes size only while the engine's processing is held.

#include "devices/core/PDevice.h"

#include <atomic>
#include <cstdint>

struct ZovEffectRecord;

namespace lumetra {

class ANEffectInterface;
class ANode;
class AOpNativePresets;
class FStream;
class PParamEvent;
class UView;

class AOperator : public PDevice {
    LUMETRA_DECLARE_CLASS(AOperator, PDevice)
public:
    static constexpr int32_t kQueueCapacity = 2000;
    static constexpr int32_t kMaxBankSize = 100000;

    // Without name and processor (the class registry's factory).
    AOperator();
    AOperator(const char* name, ZovEffectRecord* processor);
    // A copy keeps the processor, template and flags, but starts without nodes, tables or
    // events; a copy's effect is shared (the original releases it).
    AOperator(const AOperator& other);
    ~AOperator() override;
    CmObject* clone() const override { return new AOperator(*this); }

    using PDevice::resume;
    using PDevice::suspend;

    // --- Device node -------------------------------------------------------------------
    bool isActive() override { return active_.load(std::memory_order_acquire) != 0; }
    int32_t getParameterCount() override;
    int32_t getParameterValue(int32_t index) override { return index; }
    bool getParameterName(int32_t tag, CmStr& text) override;
    UView* createView(int32_t kind) override;
    // A plug-in with programs presents them as one bank ("Programs").
    int32_t getPresetBankCount() override;
    PPresetBank* getPresetBank(int32_t index) override;

    // --- Operator ----------------------------------------------------------------------
    virtual float getParameter(int32_t index);
    virtual void setParameter(int32_t index, float value);
    virtual int32_t getNumPrograms();
    virtual void setProgram(int32_t index);
    virtual void setActive(bool on);
    virtual void removeInputs();
    virtual void removeOutputs();
    virtual void removeNodes();
    virtual void disconnectAll();
    virtual bool connectNodes(AOperator* source, int32_t output, AOperator* target, int32_t input);
    virtual bool isInputConnected(int32_t i);
    virtual bool isOutputConnected(int32_t i);
    virtual bool getInputProperties(void* record, int32_t index);
    virtual bool getOutputProperties(void* record, int32_t index);
    virtual bool setSpeakerArrangement(void* inputArrangement, void* outputArrangement);
    virtual ANode* getInputNode(int32_t i) const;
    virtual ANode* getOutputNode(int32_t i) const;
    virtual bool hasNoInputs() const { return getNumInputs() == 0; }
    virtual bool hasNoOutputs() const { return getNumOutputs() == 0; }
    virtual bool isInitialised() const { return initialised_ != 0; }
    virtual void setSlotIndex(int32_t i) { slotIndex_ = i; }
    virtual int32_t getSlotIndex() const { return slotIndex_; }
    virtual void suspend() { suspended_.store(1, std::memory_order_release); }
    virtual void resume() { suspended_.store(0, std::memory_order_release); }
    virtual void prepareInputs();
    virtual bool isProcessedExternally() const { return processedExternally_ != 0; }
    virtual void setProcessedExternally(bool on) { processedExternally_ = on ? 1 : 0; }
    virtual void setGroup(bool on) { group_ = on ? 1 : 0; }
    virtual bool isGroup() const { return group_ != 0; }
    virtual void releaseInstance(AOperator* instance);
    virtual void setListIndex(int32_t i) { listIndex_ = i; }
    virtual int32_t getListIndex() const;
    virtual bool isPlugIn() const { return plugIn_ != 0; }
    virtual void setPlugIn(bool on) { plugIn_ = on ? 1 : 0; }
    virtual bool setProcessor(ZovEffectRecord* processor);
    virtual ZovEffectRecord* getProcessor() const { return processor_; }
    virtual ANEffectInterface* getEffect() const { return effect_; }
    virtual int32_t getLatency();
    virtual bool isRegistrable() const { return registrable_ != 0; }
    // True when it produced output.
    virtual bool process(int32_t slice);
    virtual bool canReplace() const { return canReplace_ != 0; }
    virtual bool setUseReplacing(bool on);
    virtual void updateBufferTables();
    virtual bool isScheduled() const { return scheduled_ != 0; }
    virtual AOperator* getTemplate() const { return template_; }
    virtual bool writeState(FStream& stream);
    virtual bool readState(FStream& stream);
    // False when the ring is full (it holds capacity - 1 events) or not enabled.
    virtual bool queueParameterEvent(const PParamEvent& event);
    virtual void clearParameterEvents();
    virtual void enableParameterQueue(bool on);
    virtual void setPlaying(bool on);
    // The editor window of the operator's processor, from the installed opener; null
    // without one, without a processor, or when the processor's editor did not open.
    virtual UView* createEditor();
    virtual void setScheduled(bool on) { scheduled_ = on ? 1 : 0; }
    virtual void setCanReplace(bool on) { canReplace_ = on ? 1 : 0; }
    virtual void setFedExternally(bool on) { fedExternally_ = on ? 1 : 0; }
    virtual bool createInputNodes(int32_t count, int32_t bufferMode);
    virtual bool createOutputNodes(int32_t count);
    virtual AOperator* createInstance();
    virtual bool initialise();
    virtual void setTemplate(AOperator* op) { template_ = op; }
    // Sample times in samples of the engine's song position.
    virtual void applyParameterEvent(int32_t parameter, double startSample, double endSample, float startValue,
                                     float endValue);
    virtual void flushParameterEvents(int32_t slice);

    UView* getEditor() const { return editor_; }
    // The open editor pane (not owned); the pane takes itself away again when it goes.
    void setEditor(UView* pane) { editor_ = pane; }
    void showEditor();
    // The user interface opens a processor's editor and closes it again (an operator that
    // goes closes its open editor first).
    struct EditorHooks {
        UView* (*open)(AOperator& op) = nullptr;
        void (*close)(UView* editor) = nullptr;
    };
    static void setEditorHooks(const EditorHooks& hooks);

    // Points the current rows at slice `slice` of the tables (the root container does it
    // before it processes a slice).
    void setCurrentSlice(int32_t slice);
    float** getCurrentInputRow() const { return currentInputRow_; }
    float** getCurrentOutputRow() const { return currentOutputRow_; }
    // The plug-in manager's list entry the operator runs (-1: none); instances keep their
    // template's.
    int32_t getPlugInIndex() const { return plugInIndex_; }
    void setPlugInIndex(int32_t index) { plugInIndex_ = index; }
    int32_t getOperatorId() const { return operatorId_; }
    void setOperatorId(int32_t id) { operatorId_ = id; }
    bool isPlaying() const { return playing_.load(std::memory_order_acquire) != 0; }
    bool isSuspended() const { return suspended_.load(std::memory_order_acquire) != 0; }
    bool isFedExternally() const { return fedExternally_ != 0; }
    bool hasEditorFlag() const { return hasEditor_ != 0; }
    bool isInstancing() const { return instancing_ != 0; }
    void setInstancing(bool on) { instancing_ = on ? 1 : 0; }
    void setRegistrable(bool on) { registrable_ = on ? 1 : 0; }
    bool sharesEffect() const { return sharesEffect_ != 0; }
    void setEffect(ANEffectInterface* effect, bool shared);
    bool isSelected() const { return selected_ != 0; }
    void setSelected(bool on) { selected_ = on ? 1 : 0; }
    int32_t getViewX() const { return viewX_; }
    int32_t getViewY() const { return viewY_; }
    void setViewPosition(int32_t x, int32_t y) { viewX_ = x, viewY_ = y; }

    // The links of the container's operator list and processing chain (the container
    // alone changes them).
    AOperator* getListLink() const { return listLink_; }
    void setListLink(AOperator* op) { listLink_ = op; }
    AOperator* getChainLink() const { return chainLink_; }
    void setChainLink(AOperator* op) { chainLink_ = op; }

    // A row entry, loaded as the audio thread must.
    static float* rowEntry(float* const* row, int32_t i) {
        return std::atomic_ref<float*>(const_cast<float*&>(row[i])).load(std::memory_order_acquire);
    }

protected:
    void setInitialised(bool on) { initialised_ = on ? 1 : 0; }
    void setActiveFlag(bool on) { active_.store(on ? 1 : 0, std::memory_order_release); }
    // Built-in operators with a window of their own (a processor's flags say it for plug-ins).
    void setHasEditorFlag(bool on) { hasEditor_ = on ? 1 : 0; }
    // Copies the device part and every field of `other` that a copy keeps.
    void copyOperatorFields(const AOperator& other);

private:
    struct QueuedEvent {
        int32_t parameter;
        double start; // seconds
        double end;
        float startValue;
        float endValue;
    };

    intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    // Makes `table` hold `count` nodes × 4 slices (frees it for 0).
    static void sizeTable(float**& table, int32_t& built, int32_t count);
    void fillTables();
    void freeTables();
    void releaseEffect();
    void makeNodes(int32_t inputs, int32_t outputs);

    ZovEffectRecord* processor_ = nullptr;
    ANEffectInterface* effect_ = nullptr;
    AOperator* template_ = nullptr;
    UView* editor_ = nullptr;
    AOpNativePresets* nativePresets_ = nullptr; // made on first use
    AOperator* chainLink_ = nullptr;
    AOperator* listLink_ = nullptr;

    QueuedEvent* ring_ = nullptr;
    int32_t ringCapacity_ = 0;
    std::atomic<int32_t> writeIndex_{0};
    std::atomic<int32_t> readIndex_{0};

    float** inputTable_ = nullptr;
    int32_t inputTableCount_ = 0;
    float** outputTable_ = nullptr;
    int32_t outputTableCount_ = 0;
    float** currentInputRow_ = nullptr;
    float** currentOutputRow_ = nullptr;

    int32_t viewX_ = 0;
    int32_t viewY_ = 0;
    int32_t listIndex_ = 0;
    int32_t slotIndex_ = -1;
    int32_t operatorId_ = 0;
    int32_t plugInIndex_ = -1;

    uint8_t scheduled_ = 0;
    uint8_t fedExternally_ = 0;
    uint8_t initialised_ = 0;
    // Switched by the main thread while the engine may be processing the operator.
    std::atomic<uint8_t> active_{0};
    uint8_t plugIn_ = 0;
    uint8_t hasEditor_ = 0;
    uint8_t registrable_ = 0;
    uint8_t processedExternally_ = 0;
    uint8_t instancing_ = 0;
    uint8_t group_ = 0;
    uint8_t canReplace_ = 0;
    uint8_t useReplacing_ = 0;
    uint8_t queueEnabled_ = 0;
    std::atomic<uint8_t> playing_{0};
    std::atomic<uint8_t> suspended_{0};
    uint8_t sharesEffect_ = 0;
    uint8_t selected_ = 0;
    uint8_t destroying_ = 0;
};

void registerAudioOperatorClasses();

} // namespace lumetra
