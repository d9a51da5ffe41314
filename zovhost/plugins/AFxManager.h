#pragma once
// The ZOV 2 plug-in host's manager: the list of installed plug-ins (scanned from the plug-in
// folders, cached in the settings store, examined in a child process), the loading of their
// bundles and the creation of their effects, the host callback the plug-ins call, the slot
// tables of the mixer's effects, and the program and bank records of effects.
//
// One process-wide instance; everything runs on the main thread except the host callback,
// which plug-ins call from any thread (the audio thread among them). The callback finds the
// calling effect in a sorted table that the main thread publishes whole (an atomic pointer
// swap); calls that must reach the main thread are queued to its idle pass.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "devices/audio/AFxManagerInterface.h"
#include "devices/audio/ChannelMask.h"
#include "foundation/object/CmObject.h"
#include "include/zov2/zov2.h"
#include "zovhost/plugins/AFxCallbackQueue.h"
#include "zovhost/plugins/AFxEntry.h"

namespace lumetra {

class ANEffect;
class FDefaults;
class FMessage;
class FStream;

namespace dialogs {
class ProgressBackend;
}

class AFxManager : public CmObject, public AFxManagerInterface {
    LUMETRA_DECLARE_CLASS(AFxManager, CmObject)
public:
    static constexpr int32_t kChannels = 352;
    static constexpr int32_t kSendSlots = 4;
    static constexpr int32_t kMasterSlots = 2;
    static constexpr int32_t kInstrumentSlots = 2;
    static constexpr int32_t kInsertSlots = kChannels * 2;
    static constexpr int32_t kMinimumFreeMemory = 131072;
    static constexpr const char* kSectionPrefix = "ZOVPlug ";
    static constexpr int32_t kSectionVersion = 0;

    // Builds the manager: scan, refresh of the cache, duplicates removed. A manager made by
    // class name (no scan) is empty and takes no process-wide role.
    AFxManager();
    ~AFxManager() override;
    AFxManager(const AFxManager&) = delete;
    AFxManager& operator=(const AFxManager&) = delete;
    CmObject* clone() const override { return nullptr; }

    // Creates the process-wide manager on first use; true when it exists.
    static bool instance();
    static AFxManager* get() { return global_.load(std::memory_order_acquire); }
    static void destroy();
    // A run that only lists a project makes the manager when the project names a plug-in,
    // not at start (the mixer's start-up asks whether it is put off). Main thread only.
    // `beforeMaking` runs once just before a put-off manager is made (the run's kept scan is
    // read then).
    static void putOffUntilNeeded(bool on, std::function<void()> beforeMaking = {})
    {
        putOff_ = on;
        beforeMaking_ = on ? std::move(beforeMaking) : std::function<void()>();
    }
    static bool isPutOff() { return putOff_; }
    // The manager for a plug-in a stored slot names: made now when it was put off.
    static AFxManager* forStoredPlugIn()
    {
        if (putOff_ && get() == nullptr) {
            if (const std::function<void()> before = std::exchange(beforeMaking_, {}))
                before();
            instance();
        }
        return get();
    }

    // ---- plug-in folders ----
    // The folders scanned, in order of precedence: LUMETRA_ZOV_PATH (a colon list) when set,
    // else the program's own plug-ins folder, $XDG_DATA_HOME/Lumetra/ZOV and
    // /usr/local/lib/lumetra/ZOV.
    static std::vector<std::string> getPlugInFolders();
    // Where a run that never writes the settings keeps the plug-in sections between runs:
    // $XDG_CACHE_HOME (else ~/.cache)/Lumetra/ZOV/scan-<hash of the folders>; "" without
    // either.
    static std::string getScanCachePath();
    // Built-in plug-ins: entries in this process, listed before every folder (none in the
    // program; tests add fakes). Cleared by resetBuiltInsForTesting.
    static void registerBuiltIn(const char* name, ZovMainProc entry);
    static void resetBuiltInsForTesting();
    // The program run in scanner mode and how long one examination may take. The program is
    // the one set, else the running executable when its main has the scanner mode; "" when no
    // scanner may start (a program without the mode, or a scanner child), and then nothing
    // is examined in a child, nor marked bad for it.
    static void setScanProgram(const std::string& program);
    static std::string getScanProgram();
    static void setScanTimeout(int32_t milliseconds);
    // The free memory the slot setters test (MemAvailable unless set; null restores).
    static void setFreeMemorySource(int64_t (*source)());

    // ---- the plug-in list ----
    void scanPlugIns();
    void scanFolder(const std::string& folder);
    bool loadBundle(const std::string& path, const std::string& root, const std::string& subFolder);
    AFxEntry* addPlugIn(const std::string& path, const std::string& root, const std::string& name,
                        const std::string& folder, const std::string& fileName, int32_t uniqueId, bool isBundle);
    // Refreshes the cached information of every listed plug-in; plug-ins that must be opened
    // are examined in the scanner. The bad ones are reported once (a note alert).
    void updatePlugInInfo(bool force, dialogs::ProgressBackend* progress);
    void removeDuplicates();
    // The scanner mode ("--zov-scan PATH ID [RATE BLOCK FORCE]"): examines one bundle in this
    // process and writes the answer to standard output; the exit status, or -1 when the
    // arguments ask for no scan.
    static int32_t runScanMode(int argc, char** argv);
    // Set (to anything but "") in the environment, the scanner child shows what plug-ins
    // print on stdout (on its stderr); otherwise it is dropped.
    static constexpr const char* kVerboseScanVariable = "LUMETRA_VERBOSE_SCAN";

    // ---- the editor probe ----
    // A plug-in's own editor is tried in the scanner child (open, size, draw, idle, a click,
    // a key, close) before it first runs in this process: false, and "Editor Bad" with the
    // file's date in its section, when it crashed, hung past the time-out or asked for a
    // side above 4000 pixels. The mark holds until the file's date changes.
    static constexpr const char* kEditorProbeOption = "--zov-editor-probe";
    bool probeEditor(AFxEntry* entry);
    static void setEditorProbeTimeout(int32_t milliseconds);
    // Tests: forget which editors passed in this process.
    static void resetEditorProbesForTesting();
    // The newest modification time of a bundle (folder, Info, executable); false when none
    // can be read.
    static bool getBundleDate(const std::string& path, uint32_t& date);

    AFxEntry* getPlugInEntry(int32_t index) const;
    const std::string* getPlugInPath(int32_t index) const;
    bool getPlugInInfo(int32_t index, uint32_t* kind, std::string* name, std::string* folder,
                       std::string* reference) const;
    bool getPlugInOfKind(int32_t n, uint32_t kind, int32_t* id, std::string* name, std::string* folder,
                         std::string* reference, bool availableOnly) const;
    bool getPlugInDetails(int32_t n, uint32_t kind, AFxPlugInDetails& details, bool availableOnly) const;
    int32_t findPlugIn(const std::string& name, int32_t kind) const;
    int32_t findPlugInByReference(const std::string& reference, std::string* name, int32_t kind) const;
    bool getReference(const ANEffect* effect, std::string& reference, std::string* name) const;
    static void makeReference(const AFxEntry& entry, std::string& reference);
    bool isAvailable(int32_t id) const;
    void setAvailable(int32_t id, bool available);
    uint32_t getPlugInKind(int32_t id) const;
    static FDefaults* getPlugInSettings(const std::string& name, const std::string& folder);
    int32_t getListedCount() const { return listedCount_; }
    // The names of the plug-ins the last refresh found bad.
    const std::vector<std::string>& getBadPlugIns() const { return badNames_; }

    // ---- effects ----
    void closeFx(ANEffect* effect);
    // The effect of a record address (any thread; null when unknown).
    ANEffect* findEffect(const ZovEffectRecord* record) const;
    // Sends effIdle to the effects that asked for it; also runs what the host callback queued
    // from other threads and frees effects the engine no longer runs.
    void idle();
    // The idle message 1000 runs idle.
    bool handleMessage(FMessage* message) override;
    ANEffect* getInstanceList() const { return instances_; }
    int32_t getIdleCount() const { return int32_t(idleList_.size()); }

    // ---- loading ----
    int32_t newInstance(int32_t listIndex);
    bool removeInstance(int32_t instanceId);
    void releaseFragments();
    void closeInstance(int32_t instanceId);
    bool createEffect(AFxEntry* entry, const std::string& name, int32_t instanceId);
    bool checkEffect(ANEffect* effect, ZovEffectRecord* record, const std::string& name, int32_t instanceId);
    void storeEffectInfo(int32_t instanceId, ZovEffectRecord* record);
    // Code resources do not exist here: always null.
    void* loadFragment(AFxEntry* entry);
    int16_t setFxRef(int32_t instanceId, bool on);
    bool setContext(ANEffect* effect);
    bool resetContext(ANEffect* effect);
    void setEffectRef(ANEffect* effect, bool on);
    ANEffect* newEffect(int32_t listIndex);
    void deleteEffect(ANEffect* effect);
    ANEffect* findInstanceEffect(int32_t instanceId) const;
    // Takes an effect out of the instance list (it stays alive).
    bool takeOutOfInstanceList(ANEffect* effect);
    AFxEntry* findInstanceEntry(int32_t instanceId) const;
    AFxEntry* getList() const { return list_; }

    // ---- host callback ----
    static intptr_t hostCallback(ZovEffectRecord* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt);
    static intptr_t handleHostOpcode(AFxManager* manager, ZovEffectRecord* effect, int32_t opcode, int32_t index,
                                     intptr_t value, void* ptr, float opt);
    int32_t getCurrentShellId() const { return currentShellId_.load(std::memory_order_acquire); }
    void setCurrentShellId(int32_t id) { currentShellId_.store(id, std::memory_order_release); }
    int32_t getSlotBeingOpened() const { return slotBeingOpened_.load(std::memory_order_acquire); }

    // ---- program and bank records ----
    int32_t writeProgram(FStream& stream, ANEffect* effect);
    int32_t writeProgramChunk(FStream& stream, ANEffect* effect);
    bool readProgram(FStream& stream, ANEffect* effect);
    int32_t writeBank(FStream& stream, ANEffect* effect);
    int32_t writeBankChunk(FStream& stream, ANEffect* effect);
    // False when the record is not this plug-in's, is damaged, or the plug-in refused the
    // state in it (one that answers kZovCanDoAnswersSetChunk).
    bool readBank(FStream& stream, ANEffect* effect);
    static int32_t readFileId(FStream& stream);
    int32_t saveProgramFile(ANEffect* effect);
    int32_t loadProgramFile(ANEffect* effect);
    int32_t saveBankFile(ANEffect* effect);
    int32_t loadBankFile(ANEffect* effect);
    const std::string* getFileInWork() const { return fileInWork_.empty() ? nullptr : &fileInWork_; }
    // Registers the program and bank file types ("fxp", "fxb") with translated descriptions
    // (the start-up hook "AFxManager").
    static bool initFileTypes();

    // ---- slots ----
    ANEffect* getSendEffect(int32_t i) const;
    ANEffect* getMasterEffect(int32_t i) const;
    ANEffect* getInsertEffect(int32_t channel, int32_t slot) const;
    ANEffect* getInstrument(int32_t i) const;
    ANEffect* getEffect(int32_t kind, int32_t channel, int32_t slot) const;
    // 1 set (or emptied); 0 failed; -1 the plug-in does not fit the slot's channels; -2 too
    // little memory; kNeedsInstrument an effect for an instrument slot; kNeedsEffect an
    // instrument for an insert slot.
    static constexpr int32_t kNeedsInstrument = -3;
    static constexpr int32_t kNeedsEffect = -4;
    int32_t setEffect(int32_t kind, int32_t channel, int32_t slot, int32_t listIndex);
    int32_t setSendEffect(int32_t slot, int32_t listIndex);
    int32_t setMasterEffect(int32_t slot, int32_t listIndex);
    int32_t setInsertEffect(int32_t channel, int32_t slot, int32_t listIndex);
    int32_t setInstrument(int32_t slot, int32_t listIndex);
    bool isBypassed(int32_t kind, int32_t index) const;
    void setBypass(int32_t kind, bool on, int32_t index);
    bool isActive(int32_t kind, int32_t index) const;
    bool isInsertActive(int32_t channel) const;
    void enableSendEffects(bool on);
    void enableMasterEffects(bool on);
    bool isMasterEffectActive() const;
    void suspendEffects();
    void resumeEffects();
    void beginAudioChange();
    void endAudioChange(bool force);
    void updateSampleRate();
    int32_t countInsertParameters(int32_t channel) const;
    int32_t getInsertParameterTag(int32_t channel, int32_t n) const;
    bool getInsertParameterName(int32_t channel, int32_t tag, std::string& text, int32_t maxLength) const;
    ANEffect* findEffectByTag(int32_t tag, int32_t* kind, int32_t* parameter) const;
    void setKnobMode(int32_t mode);
    static int64_t getFreeMemory();
    // Effects taken out of a slot wait here until the engine has finished a block.
    int32_t getRetiredCount() const { return int32_t(retired_.size()); }
    // Frees the retired effects the engine can no longer be running; answers how many wait.
    int32_t collectRetired(bool all = false);

    // ---- AFxManagerInterface (the audio operators) ----
    int32_t getPluginCount() override { return listedCount_; }
    bool getPluginInfo(int32_t index, AFxPluginInfo& info) override;
    ANEffectInterface* instantiatePlugin(int32_t index) override;
    void releaseEffect(ANEffectInterface* effect) override;
    ANEffectInterface* findEffect(int32_t uniqueId) override;
    bool writeBank(ANEffectInterface* effect, FStream& stream) override;
    bool readBank(ANEffectInterface* effect, FStream& stream, int32_t size) override;
    ANEffectInterface* getSlotEffect(int32_t slot) override;
    ANEffectInterface* getMasterInsertEffect(int32_t slot) override;

    // Process-wide last audio settings seen (block size 1024 and 44100 until the engine says).
    static int32_t lastBlockSize;
    static double lastSampleRate;

private:
    struct EffectTable;
    struct Retired {
        ANEffect* effect;
        uint32_t blockCount;
    };

    explicit AFxManager(bool build);
    // The scanner child's start: the answer descriptor set apart, the bundle loaded and one
    // instance made; null, with the exit status in `status`, when that failed.
    static ANEffect* startChildEffect(const char* bundle, const char* uniqueId, int& answer, int32_t& status);
    // The child's side of probeEditor ("--zov-editor-probe PATH ID").
    static int32_t runEditorProbe(int argc, char** argv);
    void construct();
    void publishTable(std::vector<std::pair<uintptr_t, ANEffect*>> pairs);
    void addToTable(ANEffect* effect);
    void removeFromTable(const ZovEffectRecord* record);
    // Closes and frees an effect object; readers that still hold it keep it until they leave.
    void disposeEffect(ANEffect* effect);
    void appendEntry(AFxEntry* entry);
    void unlinkEntry(AFxEntry* entry);
    void releaseModule(AFxEntry* entry);
    void appendInstance(ANEffect* effect);
    void removeFromIdle(ANEffect* effect);
    // Examines one listed plug-in in the scanner (or in process for a built-in); false when
    // it is bad. Appends the entries of a shell.
    bool examine(AFxEntry* entry, bool force, int32_t blockSize, double sampleRate);
    bool examineInProcess(AFxEntry* entry, bool force, int32_t blockSize, double sampleRate);
    AFxEntry* listShellEntry(AFxEntry* shell, int32_t uniqueId, const std::string& name);
    // A plug-in its shell only described is examined in the scanner child before it is first
    // made here; false (and marked bad) when it fails there.
    bool proveDescribed(AFxEntry* listed);
    // Takes an effect out of the engine's and the graph's reach and parks it until the
    // engine's block counter moves on.
    void retire(ANEffect* effect);
    void removeSlotEffect(ANEffect*& slot);
    void connectSlotEffect(int32_t kind, int32_t slot, ANEffect* effect);
    int32_t replaceSlotEffect(int32_t kind, int32_t slot, int32_t listIndex, ANEffect*& place);
    void prepareSlotEffect(ANEffect* effect);
    void runQueuedCalls();
    bool onMainThread() const { return std::this_thread::get_id() == mainThread_; }
    intptr_t automate(ANEffect* effect, int32_t index, float option);
    intptr_t needIdle(ANEffect* effect);
    // A plug-in's delay (or channels) changed: an insert that holds its slot is given to
    // its strip again, which takes its new latency; a send effect's returns are led again.
    intptr_t ioChanged(ANEffect* effect);
    intptr_t routeOutput(ANEffect* effect, void* ptr);
    intptr_t openFileSelector(ZovFileSelect* select);
    static intptr_t closeFileSelector(ZovFileSelect* select);

    static std::atomic<AFxManager*> global_;
    static bool putOff_;
    static std::function<void()> beforeMaking_;

    ChannelMask channelBypass_{kChannels};
    ChannelMask sendMemory_{kSendSlots};
    ChannelMask masterMemory_{kMasterSlots};
    ChannelMask insertMemory_{kInsertSlots};
    std::vector<ANEffect*> idleList_;
    ANEffect* instances_ = nullptr;
    ANEffect* sendSlots_[kSendSlots] = {};
    ANEffect* masterSlots_[kMasterSlots] = {};
    ANEffect* instrumentSlots_[kInstrumentSlots] = {};
    ANEffect* insertSlots_[kInsertSlots] = {};
    std::atomic<const EffectTable*> table_{nullptr};
    std::unique_ptr<AFxCallbackQueue> queue_;
    std::string fileInWork_;
    int32_t nextInstanceNumber_ = 1;
    int32_t listedCount_ = 0;
    int32_t nextEntryId_ = 0;
    int32_t nextListIndex_ = 0;
    std::atomic<int32_t> currentShellId_{0};
    std::atomic<int32_t> slotBeingOpened_{-1};
    bool sendsBypassed_ = false;
    bool mastersBypassed_ = false;
    int16_t enableMemory_[kSendSlots + kMasterSlots] = {};
    AFxEntry* list_ = nullptr;
    std::vector<Retired> retired_;
    std::vector<std::string> badNames_;
    std::thread::id mainThread_;
};

} // namespace lumetra
