#pragma once
// One effect instance around a plug-in's effect record: the calls the plug-in manager and
// the slots make into the plug-in, each one checked and guarded, and the state the host
// keeps beside the record (slot, kind, on-state, program names).

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/audio/ANEffectInterface.h"
#include "include/zov2/zov2.h"

namespace lumetra {

// Slot kinds of an effect.
enum ANEffectKind : int32_t {
    kSendEffectKind = 0,
    kMasterEffectKind = 1,
    kInsertEffectKind = 2,
    kOfflineEffectKind = 3,
    kInstrumentKind = 4,
    kSurroundPannerKind = 5,
    kInputEffectKind = 6,
};

class ANEffect : public ANEffectInterface {
public:
    // Texts the plug-in writes into host buffers: this many bytes, the last forced to 0.
    static constexpr size_t kTextBuffer = 128;

    explicit ANEffect(const char* name);
    ANEffect(const ANEffect&) = delete;
    ANEffect& operator=(const ANEffect&) = delete;
    // Closes the effect through the plug-in manager (without one, directly).
    ~ANEffect() override;

    // The record's dispatcher with these arguments; 0 without a record (or one without the
    // plug-in magic), and 0 when the plug-in raised an exception (reported on stderr).
    intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;

    // Takes the record and the has-editor flag (bit 0 of its flags).
    void attachEffect(ZovEffectRecord* record);
    void attach(ZovEffectRecord* record) { attachEffect(record); }
    ZovEffectRecord* getRecord() const { return record_; }

    // effOpen, then the open flag; close sends effClose once (also to an effect that was
    // never opened: it frees the plug-in's object).
    void open();
    void close();
    bool isOpen() const { return open_; }

    void setSampleRate(float rate);
    void setBlockSize(int32_t size);

    // Switches the effect on or off with the engine's processing held (see the .cpp).
    bool setActive(bool on) override;
    bool isActive() const { return active_.load(std::memory_order_acquire); }
    // Off when on, the new rate and block size where they changed, on again.
    void setBlockSizeAndSampleRate(int32_t newBlockSize, int32_t oldBlockSize, double newRate, double oldRate);
    void applyAudioSettings(int32_t newBlockSize, int32_t oldBlockSize, double newRate, double oldRate) {
        setBlockSizeAndSampleRate(newBlockSize, oldBlockSize, newRate, oldRate);
    }
    void changeSampleRate(double rate);

    // 0 without a record.
    int32_t getNumPrograms() const;
    int32_t getNumParams() const;
    int32_t getNumInputs() const;
    int32_t getNumOutputs() const;
    int32_t getFlags() const;

    // effSetProgram for an index below numPrograms; false otherwise.
    bool setProgram(int32_t index) override;
    int32_t getProgram() override;
    void setProgramName(const char* name);
    // The current program's name (at most kTextBuffer - 1 bytes) trimmed of blanks; -1 and
    // the text unchanged when the plug-in answers with a negative value, else its length.
    int32_t getProgramName(std::string& name);
    float getParameter(int32_t index);
    // 1, and the effect is modified; -1 for an index at or above numParams.
    int32_t setParameter(int32_t index, float value);
    void beginSetProgram();
    void endSetProgram();
    // The effect's own list of program names.
    void setProgramEntry(int32_t program, const char* name);
    void storeProgramName(int32_t program, const char* name) { setProgramEntry(program, name); }
    const std::vector<std::string>& getProgramNames() const { return programNames_; }
    // Reads every program name again and selects the program that was current.
    void bankLoaded();
    // The plug-in asked for a refresh: names again, and the owner is told.
    void updateDisplay();
    // The plug-in moved a parameter (main thread): the owner is told.
    void automate(int32_t index, float value);
    // An insert's parameter change goes to its mixer channel (tag 6001 + slot x 256 + index).
    void automateInsert(int32_t index, float value);
    void endEdit();

    // ANEffectInterface
    ZovEffectRecord* getProcessor() override { return record_; }
    void setHost(void* host) override { host_ = host; }
    void resume() override { dispatch(effMainsChanged, 0, 1, nullptr, 0.0f); }
    void suspend() override { dispatch(effMainsChanged, 0, 0, nullptr, 0.0f); }
    int32_t getBankSize() override;
    UView* createEditorWindow() override { return nullptr; }
    uint8_t isOn() override { return isActive() ? 1 : 0; }
    void setOn(uint8_t on) override { setActive(on != 0); }
    int32_t getPluginKind() override { return pluginKind; }
    int32_t getUniqueId() override { return record_ != nullptr ? record_->uniqueID : 0; }
    UValue* getProgramList() override { return nullptr; }
    const char* getPluginName() override { return name_.c_str(); }

    // Fields the manager and the slots keep. Kind, slot and channel are read by the host
    // callback on any thread.
    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    int32_t getKind() const { return kind_.load(std::memory_order_acquire); }
    void setKind(int32_t kind) { kind_.store(kind, std::memory_order_release); }
    int32_t getSlot() const { return slot_.load(std::memory_order_acquire); }
    void setSlot(int32_t slot) { slot_.store(slot, std::memory_order_release); }
    int32_t getChannel() const { return channel_.load(std::memory_order_acquire); }
    void setChannel(int32_t channel) { channel_.store(channel, std::memory_order_release); }

    ANEffect* next = nullptr; // the manager's instance list
    int32_t instanceNumber = 0;
    int32_t listIndex = -1;
    int32_t instanceId = -1;
    int32_t pluginKind = 0;
    int32_t pannerIndex = 0;
    int16_t savedOnState = -1;
    bool modified = false;
    bool routedToOutputs = false;
    bool hasEditor = false;
    bool needsIdle = false;
    bool editorOpen = false;
    void* owner = nullptr;
    void* editor = nullptr;
    uint64_t inputConnections = 0;  // bit n: input pin n is connected
    uint64_t outputConnections = 0;

private:
    ZovEffectRecord* record_ = nullptr;
    std::string name_;
    std::atomic<int32_t> kind_{kSendEffectKind};
    std::atomic<int32_t> slot_{0};
    std::atomic<int32_t> channel_{-1};
    std::atomic<bool> active_{false};
    bool open_ = false;
    bool closed_ = false;
    void* host_ = nullptr;
    std::vector<std::string> programNames_;

    friend class AFxManager;
};

} // namespace lumetra
