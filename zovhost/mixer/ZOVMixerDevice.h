#pragma once
// The mixer of the audio engine: one process-wide studio device, "ZOV Mixer", whose
// channels are the audio and group channels (ZOVChannel). Beside its channels it owns the
// master section, the send, master insert and instrument effect slots with their menus and
// switches, the 64 output busses over 128 output channels, the load indicators and the
// mixer-wide switches. It turns every change of these values into calls of the engine, the
// host busses and the plug-in manager, resets the whole mixer on request and collects the
// problems met while loading.
//
// Engine channel numbers: 0-95 are the playback channels of the audio channels; from 96 on
// a number names a bus strip (strip = number - 96) of a group channel.
//
// The output busses and meters, the effects device, the windows and the mixdown export live
// elsewhere and are reached through hooks; each may be absent, and headless the device runs
// without them.
//
// Main thread only.

#include "mixer/model/PMixerDevice.h"
#include "mixer/ui/ZOVBusValue.h"
#include "mixer/ui/ZOVEffectTypeValue.h"
#include "mixer/ui/ZOVMeterValue.h"
#include "mixer/ui/ZOVVolumeValue.h"
#include "platform/ui/WindowServer.h"
#include "zovhost/mixer/ZOVDeckInterface.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class ANEffect;
class FByteStream;
class FMemoryStream;
class UWindow;
class UIDescription;
class UIElement;
class UView;
class ZOVChannel;
class ZOVMixerDevice;
class ZovMixerSets;

// The reader and writer of the mixer sets' part of the device record (flag 3); without
// them that part is kept as it was read.
struct ZOVMixerSetsIO {
    bool (*write)(ZOVMixerDevice& device, FArchive& archive) = nullptr;
    bool (*read)(ZOVMixerDevice& device, FArchive& archive) = nullptr;
};

// The output busses and meters of the mixer (built beside the device): the device forwards
// the operations and value changes of that side to it.
class ZOVMixerOutputsHook {
public:
    virtual void syncChannelStates() = 0;
    virtual void syncMonitorStates() = 0;
    virtual void updateRouting() = 0;
    virtual void refreshRoutingMenus() = 0;
    virtual void updateOutputMenus() = 0;
    // Time: a sample position, below 0 for now.
    virtual void setOutputGain(int32_t time, int32_t output, int32_t fader) = 0;
    virtual void setMasterGain(int32_t time, int32_t fader) = 0;
    virtual void setOutputMetering(bool on) = 0;
    // A changed value of the output side (master gain, send outputs, output volumes and
    // clips, bus names, enables and outputs, meter fast and hold); true when handled.
    virtual bool outputValueChanged(UValue& value, double time, uint32_t modifiers) = 0;
    // The idle pass: meters, meter hold and (while the load display is on) the loads.
    virtual void idle(bool loadDisplay) = 0;

protected:
    ~ZOVMixerOutputsHook() = default;
};

// What the device needs of the layers above it; each may be absent.
struct ZOVMixerHooks {
    // The window of that kind (see openWindow); false when none could be made.
    bool (*openWindow)(ZOVMixerDevice& device, int32_t kind) = nullptr;
    // The open window of that kind; null when none is.
    UWindow* (*getOpenWindow)(int32_t kind) = nullptr;
    // Window classes by name.
    bool (*isWindowOpen)(const char* windowClass) = nullptr;
    void (*closeWindow)(const char* windowClass) = nullptr;
    void (*updateWindow)(const char* windowClass, const char* message) = nullptr;
    // Every channel's settings window closes.
    void (*closeChannelWindows)() = nullptr;
    // The effect's editor view gets the message ("Update Parameter", "Update Program").
    void (*updateEffectView)(ANEffect* effect, const char* message) = nullptr;
    // The mixdown export starts (the master export switch went on).
    void (*startExport)() = nullptr;
    // The application quits (windows are not reopened after a reset).
    bool (*isQuitting)() = nullptr;
    // The view of a skin element the device builds itself (the elements named
    // "ZOVMasterInsertView"); null for other elements. The caller holds its reference.
    UView* (*createSlotView)(ZOVMixerDevice& device, UIElement* element) = nullptr;
};

class ZOVMixerDevice : public PMixerDevice {
    LUMETRA_DECLARE_CLASS(ZOVMixerDevice, PMixerDevice)
public:
    static constexpr int32_t kAudioChannelLimit = 96;
    static constexpr int32_t kBusStripLimit = 256;
    static constexpr int32_t kTableSize = ZOVDeckInterface::kTableSize;
    static constexpr int32_t kOutputs = 128;
    static constexpr int32_t kBusses = 64;
    static constexpr int32_t kSendSlots = 4;
    static constexpr int32_t kMasterSlots = 2;
    static constexpr int32_t kInstrumentSlots = 2;
    static constexpr int32_t kUnity = 25856;

    // Engine-wide mixer parameter ids (channel -1).
    enum EngineId : int32_t { kEngineSendLevel = 14, kEngineMasterMono = 16 };

    enum Tag : int32_t {
        kTagFxWindow = 4097,
        kTagMfxWindow = 4098,
        kTagExport = 4108,
        kTagMasterMono = 4109,
        kTagSendOutput0 = 4111,
        kTagMeter0 = 4239,
        kTagMeterMax0 = 4367,
        kTagPeak0 = 4495,
        kTagClip0 = 4623,
        kTagBusEnable0 = 4751,
        kTagBusName0 = 4815,
        kTagBusOutput0 = 4879,
        kTagBusLink0 = 4943,
        kTagMasterGain = 5007,
        kTagDiskLoad = 5008,
        kTagCpuLoad = 5009,
        kTagDiskOverload = 5010,
        kTagCpuOverload = 5011,
        kTagInsertSolo0 = 5012,
        kTagInsertEnable0 = 5014,
        kTagInsertsBypass = 5016,
        kTagSendEnable0 = 5018,
        kTagEqAllEnable = 5022,
        kTagWriteEnable = 4015,
        kTagReadEnable = 4016,
        kTagResetAll = 8199,
    };
    static constexpr int32_t kTagOutputVolume0 = int32_t(ui::fourCharCode("MVL0"));
    static constexpr int32_t kTagSendLevel0 = int32_t(ui::fourCharCode("MFX0"));
    static constexpr int32_t kTagSendType0 = int32_t(ui::fourCharCode("Mfx0"));
    static constexpr int32_t kTagMasterType0 = int32_t(ui::fourCharCode("Min0"));
    static constexpr int32_t kTagInstrumentType0 = int32_t(ui::fourCharCode("Mvi0"));

    // Window kinds of openWindow.
    enum WindowKind : int32_t {
        kOutputWindow = 1003,
        kSendEffectsWindow = 1001,
        kMasterEffectsWindow = 1002,
        kMasterWindow = 1004,
        kPerformanceWindow = 1005,
        kInputWindow = 1006,
        kInstrumentsWindow = 1009,
    };

    ZOVMixerDevice();
    ~ZOVMixerDevice() override;

    // The process-wide mixer, none before it was created.
    static ZOVMixerDevice* get();
    // Creates the process-wide mixer, adds it to the studio (when there is one) and makes
    // the host busses; false when it exists already.
    static bool startup();
    // Releases the host busses and forgets the mixer (tests).
    static void shutdown();
    static void setHooks(const ZOVMixerHooks& hooks);
    static const ZOVMixerHooks& hooks();
    // The output side; not owned, none without it.
    void setOutputsHook(ZOVMixerOutputsHook* outputs) { outputs_ = outputs; }
    ZOVMixerOutputsHook* getOutputsHook() const { return outputs_; }

    // Channels. Audio channels are refused at 96; group channels when their bus strips
    // (two for a stereo one) would pass 256.
    ZOVChannel* createChannel(uint32_t channelId, bool group, bool stereo);
    bool deleteChannel(PDeviceNode* channel) override;
    int32_t getAudioChannelCount() const { return audioChannelCount_; }
    int32_t getGroupChannelCount() const { return channelCount_ - audioChannelCount_; }
    // Bus strips the group channels take (two for a stereo one).
    int32_t countGroupBusStrips() const;
    ZOVChannel* getChannelByEngineIndex(int32_t index) const;
    void selectChannel(PMixerChannel* channel) override;
    void setChannelParameterInt(int32_t tag, int32_t channelIndex, int32_t value);

    // A mixer parameter now (sample position below 0) or queued: channel -1 the engine-wide
    // ones, below the audio channel count a playback channel, from 96 a bus strip.
    void setEngineParameter(int32_t position, int32_t channel, int32_t id, int32_t value, int32_t second,
                            int32_t index);
    // Send levels, bus names, output volumes, menus, routing, FX window and master mono
    // to the engine again.
    void resync();
    static void inputsChanged();

    // The output side (forwarded; nothing without it).
    void syncChannelStates();
    void syncMonitorStates();
    void updateRouting();
    void refreshRoutingMenus();
    void updateOutputMenus();
    void setOutputGain(int32_t time, int32_t output, int32_t fader);
    void setMasterGain(int32_t time, int32_t fader);
    virtual void setOutputMetering(bool on);
    // A window that shows channel meters counts itself in and out once.
    void setChannelMetering(bool on) override
    {
        if (on)
            ++channelMeterClients_;
        else if (channelMeterClients_ > 0)
            --channelMeterClients_;
    }
    // The output views open now (each asked for metering).
    int32_t getOutputViewCount() const { return outputMeterClients_; }

    // Whether the idle pass reads the engine's loads; the engine's sync is left alone.
    void setLoadDisplay(bool on) { loadDisplay_ = on; }
    bool getLoadDisplay() const { return loadDisplay_; }
    void setPreroll(bool on);
    bool getPreroll() const { return preroll_; }
    // Indexes outside 0..2 count as 0; a change resends every channel's gains.
    void setPanLaw(int32_t index);
    int32_t getPanLaw() const { return panLaw_; }
    void setSecondPanFlag(bool on) { secondPanFlag_ = on; }
    bool getSecondPanFlag() const { return secondPanFlag_; }
    void setMultiprocessing(bool on) { multiprocessing_ = on; }
    bool getMultiprocessing() const { return multiprocessing_; }
    void setLoading(bool on) { loading_ = on; }
    bool isLoading() const { return loading_; }
    void setMeterHoldTime(int32_t milliseconds) { meterHoldTime_ = milliseconds; }
    int32_t getMeterHoldTime() const { return meterHoldTime_; }
    bool isResetPending() const { return resetPending_; }

    // Automation reading off for a mixdown (restore false) and back (restore true).
    void suspendAutomationRead(bool restore);
    void updateAutomationSummary();
    // EQ of every channel bypassed (off) or given back (on).
    void setEqAllEnable(bool on);

    // Load problems, shown together afterwards.
    void addMessage(const char* text);
    void clearMessages();
    const std::vector<std::string>& getMessages() const { return messages_; }
    // One note alert with every collected text (nothing for none); the list stays.
    void showMessages();

    // The transport stopped around a reconfiguration and started again when it ran.
    void pauseTransport();
    void resumeTransport();
    void updateEffectParameterView(ANEffect* effect);
    void updateEffectProgramView(ANEffect* effect);
    // Nothing when no window maker is installed for the kind.
    void openWindow(int32_t kind);
    // The six panels by name ("ZOV Send Effects", "ZOV Master Effects", "ZOV Outputs",
    // "ZOV Inputs", "ZOV Performance", "ZOV Instruments"); false for another name.
    bool openPanel(const char* name);
    static int32_t getPanelCount();
    static const char* getPanelName(int32_t index);
    void closeWindows();

    // Effect slots. kind 0 send, 1 master, 2 channel insert (channel = engine number),
    // 4 instrument; list index -1 empties the slot. The manager's result: 1 done, 0 failed,
    // -1 unsuitable, below -1 memory.
    int32_t installEffect(int32_t kind, int32_t channel, int32_t slot, int32_t listIndex);
    void setEffectActive(int32_t kind, int32_t channel, int32_t slot, bool on);
    void updateWindows(const char* windowClass);
    void updateEffectWindowSwitches();

    // --- The stored record -----------------------------------------------------------
    static constexpr int32_t kRecordVersion = 0x54320007;
    static constexpr int32_t kRecordBase = 0x54320000;
    // Slot numbers above this and bank sizes above that make an effect record unreadable.
    static constexpr int32_t kMaxStoredSlot = 32;
    static constexpr int32_t kMaxBankSize = 0x0FFFFFFF;
    static constexpr int32_t kMaxConfigurationSize = 100000;

    // The device record: version, send, master and instrument blocks, master mono and
    // gain, output links and volumes, the host bus configuration and four flags.
    bool write(FArchive& archive) override;
    // False on a failed block, an unreadable effect record, an oversized configuration or
    // an archive error; what was read before stays applied. Loading is on meanwhile.
    bool read(FArchive& archive) override;
    bool writeSendEffects(FByteStream& stream);
    bool readSendEffects(FByteStream& stream, int32_t version, int32_t oldCount);
    bool writeMasterEffects(FByteStream& stream);
    bool readMasterEffects(FByteStream& stream, int32_t version);
    bool skipInputEffects(FByteStream& stream, int32_t version);
    // Slot, reference text, program, user word, on, bank size and bank; false without an
    // effect or a plug-in manager.
    bool writeEffectRecord(FByteStream& stream, int32_t slot, ANEffect* effect);
    // Installs the stored plug-in into slot `slot` of the kind when it is below slotCount
    // and listed, and gives it the stored state; false for an unreadable record.
    bool readEffectRecord(FByteStream& stream, int32_t kind, int32_t slotCount, int32_t& slot,
                          std::string& reference);
    // The stored record of a send (kind 0), master (1) or instrument (4) slot whose plug-in
    // is not installed, kept as read so that a save writes it back; null when none. A new
    // choice for the slot drops it.
    const std::vector<uint8_t>* getHeldRecord(int32_t kind, int32_t slot) const;
    // The held record as it was read; false when there is none.
    bool writeHeldRecord(FByteStream& stream, int32_t kind, int32_t slot);
    // Set while an old-generation project is imported (a master record of slot 4 goes to
    // slot 1).
    void setImporting(bool on) { importing_ = on; }
    bool isImporting() const { return importing_; }
    static void setMixerSetsIO(const ZOVMixerSetsIO& io);
    // The device's mixer sets (two at the start); stored in its record.
    ZovMixerSets& getMixerSets() const { return *mixerSets_; }

    // Mixer settings files: the commands 5072-5079 ask for a file and save or load it.
    enum FileCommand : int32_t {
        kSaveSelectedChannels = 5072,
        kLoadSelectedChannels = 5073,
        kSaveMasterSendsSynths = 5074,
        kLoadMasterSendsSynths = 5075,
        kSaveMasterFx = 5076,
        kLoadMasterFx = 5077,
        kSaveAllSettings = 5078,
        kLoadAllSettings = 5079,
    };
    void fileCommand(int32_t tag);
    // The file type "ZOV Mixer Settings" (the start-up hook).
    static bool initFileTypes();
    // The file of a save command, written whole or not at all; false with the reason shown.
    bool saveSettingsFile(int32_t tag, const std::string& path);
    bool writeSettingsFile(int32_t tag, FMemoryStream& out);
    // A load command's chunks into the mixer; false for a file that is none (with the note
    // shown). The load messages are shown at the end.
    bool loadSettingsFile(int32_t tag, const std::string& path);
    bool readSettingsFile(int32_t tag, const uint8_t* data, size_t size);

    // Copy (8196) and paste (8197) of the selected channel's settings.
    void copyChannel();
    void pasteChannel();
    bool hasClipboard() const { return clipboard_ != nullptr; }

    // The whole mixer to its defaults (runs from the idle pass after the confirmation).
    void resetAll();
    void setupLoaded();

    // PDevice / PDeviceNode.
    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;
    int32_t getChannelCount() const override;
    void storeDefaults();
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    int32_t getParameterCount() override;
    int32_t getParameterTagAt(int32_t index);
    bool getParameterName(int32_t tag, CmStr& text) override;
    bool isAutomatable(int32_t tag) override;
    UValue* queryParameterKind5(int32_t tag) override;
    // The studio's mixer has the master automation track (4); another instance none.
    int32_t getDeviceTrackType() override { return this == get() ? 4 : 0; }
    UValue* getParameterTag(const char* name) override;
    // The master strip's insert slots, through the hook.
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    intptr_t queryParameter(int32_t kind, int32_t tag, const char* name) override;
    void playAutomation(int32_t tag, double time, double normalized) override;
    void setAutomationValue(int32_t tag, double normalized);

    // Values, public for the output side, the strips and the stored state.
    UIntValue diskLoad_{0, 32767};
    UIntValue cpuLoad_{0, 32767};
    UIntValue diskOverload_{0, 1};
    UIntValue cpuOverload_{0, 1};
    UIntValue fxWindow_{0, 1};
    UIntValue mfxWindow_{0, 1};
    std::array<UIntValue, kSendSlots> sendLevels_;
    std::array<ZOVFxOutputBusValue, kSendSlots> sendOutputs_;
    std::array<UIntValue, kSendSlots> sendEnables_;
    std::array<UIntValue, kMasterSlots> insertEnables_;
    std::array<uint8_t, kMasterSlots> savedInsertEnables_{};
    std::array<UIntValue, kMasterSlots> insertSolos_;
    UIntValue insertsBypass_{0, 1};
    uint8_t insertSoloActive_ = 0;
    std::array<ZOVEffectTypeValue, kSendSlots> sendTypes_;
    std::array<ZOVEffectTypeValue, kMasterSlots> masterTypes_;
    std::array<ZOVEffectTypeValue, kInstrumentSlots> instrumentTypes_;
    std::array<UIntValue, kBusses> busEnables_;
    std::array<ZOVVolumeValue, kOutputs> outputVolumes_;
    std::array<ZOVMeterValue, kOutputs> outputMeters_;
    std::array<ZOVMeterFloatValue, kOutputs> outputPeaks_;
    std::array<ZOVMeterValue, kOutputs> outputMeterMaxima_;
    std::array<UIntValue, kOutputs> outputClips_;
    std::array<UStringValue, kBusses> busNames_;
    std::array<ZOVMasterBusValue, kBusses> busOutputs_;
    std::array<UIntValue, kBusses> busLinks_;
    ZOVVolumeValue masterGain_;
    UIntValue masterExport_{0, 1};
    UIntValue masterMono_{0, 1};
    UIntValue eqAllEnable_{0, 1};
    UIntValue resetAllSwitch_{0, 1};
    int32_t channelMeterClients_ = 0;
    int32_t outputMeterClients_ = 0;

private:
    void initValues();
    void own(UValue& value, int32_t tag, bool brackets = false);
    UValue* familyValue(const char* name);
    // The device's own values by tag, without the bases.
    UValue* deviceValue(int32_t tag);
    void typeMenuChanged(ZOVEffectTypeValue& menu, int32_t kind, int32_t slot);
    void insertEnableChanged(int32_t slot, bool on);
    void insertSoloChanged(int32_t slot, bool on);
    void insertsBypassChanged(bool on);
    void switchMasterEffect(int32_t slot, bool on);
    void fxWindowChanged(uint32_t modifiers);
    void idlePass();
    double positionOf(double seconds) const;
    ZOVEffectTypeValue* typeMenu(int32_t kind, int32_t slot);
    void warnMonoInStereo(ANEffect* effect, ZOVChannel& channel);
    // The effect slot values (menus, enables, solos, bypass); false for other tags.
    bool effectValueChanged(UValue& value);
    bool readEffectBank(FByteStream& stream, int32_t kind, int32_t slot, int32_t size, const std::string& reference,
                        int16_t program, int16_t userWord, bool on);
    void reportEffect(const char* format, int32_t kind, int32_t slot, const std::string& reference);

    ZOVMixerOutputsHook* outputs_ = nullptr; // not owned
    int32_t channelCount_ = 0;
    int32_t audioChannelCount_ = 0;
    int32_t meterHoldTime_ = 3000;
    int32_t panLaw_ = 1;
    std::vector<std::string> messages_;
    std::array<int16_t, kTableSize> savedReads_{};
    std::array<int16_t, kTableSize> savedEqBypass_{};
    int16_t savedDeviceRead_ = 0;
    bool loadDisplay_ = false;
    bool resetPending_ = false;
    // Registered for the application's idle passes while the ports are active.
    bool idleReceiver_ = false;
    bool multiprocessing_ = false;
    bool loading_ = false;
    bool preroll_ = false;
    bool secondPanFlag_ = false;
    bool transportWasRunning_ = false;
    std::array<std::vector<uint8_t>, kSendSlots + kMasterSlots + kInstrumentSlots> heldRecords_;
    static int32_t heldIndex(int32_t kind, int32_t slot);
    bool importing_ = false;
    bool pasting_ = false;
    // Flag 3 and what followed it in the last record read, written back unchanged while
    // no mixer sets' writer exists.
    std::vector<uint8_t> keptSets_;
    ZovMixerSets* mixerSets_ = nullptr; // owned
    FMemoryStream* clipboard_ = nullptr; // owned
};

void registerZovMixerDeviceClasses();

} // namespace lumetra
