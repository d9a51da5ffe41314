#pragma once
// The host's model of everything a mixer channel can be routed to: the driver's output and
// input channels, the mixer's bus strips and the external busses other parts of the host
// create (virtual busses, operator outputs). It keeps, for the 96 audio channels and the 256
// bus strips (route channels 96-351), the output destination and four send destinations,
// turns the user-visible destination numbers into the engine's bus indexes and hands every
// change to the engine.
//
// Destination numbers (A is the number of active driver outputs):
// - output destination d: 0 ... A - 1 the active outputs in output order; from A on the
//   output destination slots of the external bus table (records of kind 1, 4, 8 or 17 and
//   plain bus strips, a two-slot record counting twice);
// - send destination v: 0-3 the send busses, 4 ... A + 3 the active outputs, then the send
//   destination slots (kind 1, plain bus strips, and one slot of each virtual bus).
// A `DestinationCode` keeps a destination independently of table positions: the kind in the
// top byte (0 a bare index, 1 active output, 2 bus strip, 4 virtual bus, 8 operator,
// 16 send bus), a number in the low 24 bits.
//
// One process-wide instance while the mixer device lives. Main thread only: the model takes
// no locks, and debug builds check the thread on every operation.

#include "devices/audio/AHostBussesInterface.h"
#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace lumetra {

using DestinationCode = uint32_t;

enum ExternalBusKind : int16_t {
    kExternalBusOutput = 1,     // counted as output and send destination; nothing makes one
    kExternalBusStrip = 2,      // a bus strip; sub-kind is the strip's kind byte
    kExternalBusVirtual = 4,    // a virtual bus
    kExternalBusOperator = 8,   // an operator of the operator list
    kExternalBusOperatorAlias = 17, // not counted; resolves to the kind-8 record of its index
};

// One external bus; lives only in memory.
struct ExternalBusRecord {
    int32_t id = -1;
    int32_t engineIndex = 0; // the engine's index of the bus; 0 when none was created
    int16_t kind = 0;
    int16_t subKind = 0;
    int32_t index = 0; // bus strip index, virtual bus number or operator number
    const void* firstClient = nullptr;
    const void* secondClient = nullptr;
    CmStr name;
};

// One bus strip of the mixer (group, instrument or ReWire channel).
struct BusStripRecord {
    int32_t index = -1; // route channel 96 + index
    int32_t busId = -1; // its kind-2 external bus record
    uint8_t linked = 0; // linked with its pair partner in the engine
    uint8_t kind = 0;   // 0 group, 1 instrument, 2 ReWire; others not yet classified
    CmStr name;
};

// What the bus model needs of the layers above it; each hook may be absent.
struct AHostBussesHooks {
    // Stops the transport for a change of the driver's channels; answers whether it ran.
    bool (*stopTransport)() = nullptr;
    // Locates the transport to its position and starts it again when it had been running.
    void (*restartTransport)(bool wasRunning) = nullptr;
    // The mixer device re-reads names and gains after a commit or restore.
    void (*refreshMixer)() = nullptr;
    // The multi-computer link device makes sure its input and output pairs are active.
    void (*prepareLinkChannels)() = nullptr;
    // A bus strip was renamed (the tophat window follows; hint 1).
    void (*busStripRenamed)(int32_t hint) = nullptr;
};

class AHostBusses : public CmObject, public AHostBussesInterface {
    LUMETRA_DECLARE_CLASS(AHostBusses, CmObject)
public:
    static constexpr int32_t kAudioChannels = 96;
    static constexpr int32_t kBusStrips = 256;
    static constexpr int32_t kRouteChannels = kAudioChannels + kBusStrips;
    static constexpr int32_t kSends = 4;
    static constexpr int32_t kBusOutputs = 4;
    static constexpr int32_t kDriverChannels = 128;
    static constexpr int32_t kExternalSlots = 1024;
    static constexpr int32_t kExternalSlotLimit = 1022;
    static constexpr int32_t kMaxActiveInputs = 8;
    static constexpr uint16_t kDefaultGainWord = 25856;
    static constexpr uint32_t kStoredTag = 0x76427573; // 'vBus'
    static constexpr int32_t kStoredVersion = 2;
    static constexpr int32_t kStoredHeaderSize = 152;
    static constexpr int32_t kStoredPortRecordSize = 32;
    static constexpr int32_t kStoredRouteRecordSize = 16;

    // The tables' defaults, with empty strip and external tables, two outputs and no input;
    // the process-wide instance then takes the driver configuration's defaults.
    AHostBusses();
    // A copy of all tables, names included; it takes no process-wide role.
    AHostBusses(const AHostBusses& other);
    AHostBusses& operator=(const AHostBusses&) = delete;
    // Removes all bus strips and external busses.
    ~AHostBusses() override;
    CmObject* clone() const override { return new AHostBusses(*this); }

    // The process-wide instance: made when none exists (and installed as the devices' host
    // busses), destroyed and forgotten.
    static AHostBusses* createInstance();
    static void destroyInstance();
    static AHostBusses* get();

    // The deck's number of audio channels (a process-wide 16-bit value; the deck sets it).
    static void setDeckChannelCount(int32_t count);
    static void setHooks(const AHostBussesHooks& hooks);
    static const AHostBussesHooks& hooks();
    // The id counter starts again at 128 (tests only: ids are otherwise never reused).
    static void resetIdsForTesting();
    // Calls of setChannelSend that arrived while another was running (each is logged).
    static int32_t getReenteredSendCount();

    // --- External busses ----------------------------------------------------------------
    // The new record's id, -1 when the table is full.
    int32_t addExternalBus(const char* name, int32_t kind, int32_t subKind, const void* firstClient,
                           const void* secondClient, int32_t index);
    int32_t addExternalBus(const char* name, int32_t kind, int32_t subKind, std::nullptr_t, std::nullptr_t,
                           int32_t index) {
        return addExternalBus(name, kind, subKind, static_cast<const void*>(nullptr), nullptr, index);
    }
    bool removeExternalBus(int32_t id) override;
    bool setExternalBusClients(int32_t id, const void* firstClient, const void* secondClient);
    void setExternalBusName(int32_t id, const char* name);
    void removeAllExternalBuses();
    // The record's output destination index (or send value); -1 without such a record.
    int32_t getExternalBusDestination(int32_t id, bool forSend) const;
    int32_t getExternalSlotCount() const { return externalSlotCount_; }
    const ExternalBusRecord* getExternalBusAtSlot(int32_t slot) const;

    // --- Destinations -------------------------------------------------------------------
    int32_t getOutputDestinationCount() const;
    int32_t getSendDestinationCount() const;
    // The record at the n-th output (send) destination slot, or null.
    const ExternalBusRecord* getOutputDestinationBus(int32_t n) const;
    const ExternalBusRecord* getSendDestinationBus(int32_t n) const;
    bool getOutputDestinationName(int32_t d, CmStr& text, bool withoutSide) const;
    bool getSendDestinationName(int32_t v, CmStr& text) const;
    DestinationCode encodeOutputDestination(int32_t d) const;
    int32_t decodeOutputDestination(DestinationCode code) const;
    DestinationCode encodeSendDestination(int32_t v) const;
    int32_t decodeSendDestination(DestinationCode code) const;
    int32_t getOutputDestinationKind(int32_t d) const { return int32_t(encodeOutputDestination(d) >> 24); }
    int32_t getOutputDestinationChannel(int32_t d) const;
    int32_t resolveChannelOutput(int32_t channel) const;
    bool isOutputDestinationAllowed(int32_t channel, int32_t d) const;
    bool isSendDestinationAllowed(int32_t channel, int32_t v) const;

    // --- Routes -------------------------------------------------------------------------
    bool setChannelOutput(int32_t channel, int32_t d);
    int32_t getChannelOutput(int32_t channel) const;
    bool setChannelSend(int32_t channel, int32_t slot, int32_t v);
    int32_t getChannelSend(int32_t channel, int32_t slot) const;
    bool setBusOutput(int32_t bus, int32_t d);
    int32_t getBusOutput(int32_t bus) const;
    void shiftRoutes(bool includeBusOutputs);
    // The deck's number of audio channels.
    int32_t getChannelCount() const;

    // --- Bus strips ---------------------------------------------------------------------
    // index -1 appends; null when the table is full, the index is out of range or the
    // engine refuses.
    BusStripRecord* addBusStrip(int32_t index, const char* name, bool findByName, int32_t kind);
    bool removeBusStrip(BusStripRecord* record);
    void removeAllBusStrips();
    BusStripRecord* getBusStrip(int32_t index) const;
    int32_t getBusStripCount() const { return busStripCount_; }
    bool getBusStripName(const BusStripRecord* record, CmStr& text) const;
    int32_t getBusStripIndex(const BusStripRecord* record) const;
    bool isBusStripLinked(const BusStripRecord* record) const;
    // The buffer of the engine bus the strip feeds, null for none.
    float* getBusStripBus(const BusStripRecord* record) const;
    void setBusStripName(BusStripRecord* record, const char* name);
    void setBusStripKind(BusStripRecord* record, int32_t kind);
    void linkBusStripPair(int32_t index, bool link);
    int32_t countBusStripsKind1() const;
    int32_t countBusStripsKind2() const;
    int32_t getPlainBusStripCount() override;
    void renumberBusStrips();

    // --- Driver channels ----------------------------------------------------------------
    int32_t getOutputCount() override { return outputCount_; }
    int32_t getInputCount() const { return inputCount_; }
    int32_t getActiveOutputCount() override;
    int32_t getActiveInputCount() const;
    int32_t getActiveOutputChannel(int32_t n) const;
    int32_t getOutputOrdinal(int32_t output) const;
    // The input number of the n-th active input; -1 when there is none (the devices treat
    // -1 as "no input").
    int32_t getActiveInput(int32_t n) override;
    int32_t getInputOrdinal(int32_t input) const;
    bool isOutputActive(int32_t output) const;
    bool isInputActive(int32_t input) const;
    int32_t getOutputMap(int32_t output) const;
    uint16_t getOutputGain(int32_t output) const;

    bool activateOutputPair(int32_t output);
    bool deactivateOutputPair(int32_t output, bool quiet);
    bool assignOutputPair(int32_t output, int32_t driverChannel);
    bool getOutputDriverName(int32_t output, CmStr& text, bool unique) const;
    bool getOutputName(int32_t output, CmStr& text, bool withoutSide) const;
    void setOutputName(int32_t output, const char* name);
    float getOutputLevel(int32_t output) override;
    void setOutputGain(int32_t output, uint16_t word);

    bool activateInputPair(int32_t input);
    bool deactivateInputPair(int32_t input, bool quiet);
    bool getInputDriverName(int32_t input, CmStr& text, bool raw) const;
    bool getInputName(int32_t input, CmStr& text) const;
    bool getActiveInputName(int32_t n, CmStr& text) const;
    void setInputName(int32_t input, const char* name);
    bool setChannelInput(int32_t channel, int32_t ordinal);
    int32_t getChannelMapping(int32_t channel) override;
    static void appendNumber(CmStr& text, int32_t number);

    // Hands the configuration to the driver and re-applies every route; true when the
    // driver accepted the channel list.
    bool commit(bool force);
    void resetToDefaults();
    bool isDirty() const { return dirty_ != 0; }

    // --- Stored configuration -----------------------------------------------------------
    int32_t getStoredSize() const;
    // Fills `block` (at least getStoredSize bytes); false when it is too small.
    bool store(uint8_t* block, int32_t size) const;
    // True when the stored (or carried-over) configuration was applied. A block that cannot
    // be read resets the configuration to its defaults and answers false.
    bool restore(const uint8_t* block, int32_t size);
    // After the deck loaded another driver: carries the configuration over.
    void adaptToDriver();
    int32_t getOutputDelta() const { return outputDelta_; }

    // --- The devices' view (AHostBussesInterface) ----------------------------------------
    int32_t getAudioInputCount() override { return getChannelCount(); }
    int32_t getExtraInputMeterCount() override { return busStripCount_; }
    bool isChannelSwitchedOff(int32_t channel) override;
    bool isChannelLinked(int32_t channel) override;
    bool isMonitoringListed(int32_t channel) override;
    void setInputMonitoring(int32_t channel, bool on) override;
    int32_t addExternalBus(const char* name, int32_t kind, int32_t index) override;
    int32_t addExternalBus(const char* name, int32_t kind, int32_t word, float* left, float* right,
                           int32_t index) override;
    void setExternalBusBuffers(int32_t bus, float* left, float* right) override;
    void renameExternalBus(int32_t bus, const char* name) override { setExternalBusName(bus, name); }
    int32_t getSendOutputPair(int32_t send) override;
    int32_t getSpecialBusStripCount() override { return countBusStripsKind1() + countBusStripsKind2(); }
    bool isMultiProcessingOn() override { return false; }
    // No preference switches it off: a master insert's latency is compensated, so the
    // mixdown starts where the project does.
    bool isDelayCompensationOn() override { return true; }
    // Goes to the deck, which reports it to the audio server.
    void masterDelayChanged(int32_t frames) override;

private:
    struct StoredBlock;

    void checkThread() const;
    int32_t activeOutputs() const;
    int32_t findExternalSlot(int32_t id) const;
    ExternalBusRecord* findExternal(int32_t id) const;
    bool isOutputSlot(int32_t slot) const;
    bool isSendSlot(int32_t slot) const;
    int32_t outputSlotPosition(int32_t n) const; // table slot of the n-th output slot, -1
    int32_t sendSlotPosition(int32_t n) const;
    const ExternalBusRecord* nthPlainStripRecord(int32_t n) const;
    int32_t plainStripRecordsBefore(int32_t slot) const;
    const ExternalBusRecord* findRecordOfKind(int32_t kind, int32_t index) const;
    void deleteEngineBusses(ExternalBusRecord* record);
    void setDefaultOutputName(int32_t output);
    void setDefaultInputName(int32_t input);
    bool isRecording() const;
    // How many driver channels (every `step`-th from 0) have `name`; `position` becomes the
    // place of `channel` among them, -1 when it is not one of them.
    int32_t countSharedName(bool output, const char* name, int32_t step, int32_t channel, int32_t& position) const;
    // Sends every bus strip's pair link to the engine again.
    void relinkBusStrips();
    // Every existing route channel: audio channels below the deck's count, then bus strips.
    template <typename F> void forEachRouteChannel(F&& f);
    void moveStripRoutes(int32_t from, int32_t to, int32_t count);
    void resetRouteChannel(int32_t channel);
    bool commitOnce(bool force, bool mayRetry);
    void reapplyAllRoutes();
    void reapplyBusOutputs();
    void reapplyInputs();
    bool reapplyInput(int32_t channel, int32_t ordinal);
    void tellBusOutputChanged(int32_t bus, int32_t destination);
    bool restoreSameDriver(const StoredBlock& block);
    bool usesNonDefaultRouting(const StoredBlock& block) const;
    void rebaseVersion1Routes(const StoredBlock& block);
    bool adoptStoredConfiguration(const StoredBlock& block);
    void resetAndCommit();
    void holdMissingStrips(const uint8_t* block, const StoredBlock& parsed);
    // Routes through the engine; a refused route is stored all the same (a commit follows).
    void routeOrKeep(int32_t channel, int32_t d);
    void sendOrKeep(int32_t channel, int32_t slot, int32_t v);

    // The stored records of bus strips the restore found no strip for (those of an
    // instrument whose plug-in could not be loaded), as they were read: written back after
    // the existing strips, so a save does not lose them. A strip made later takes the first
    // of them over; removing all strips forgets them.
    std::vector<std::array<uint8_t, kStoredRouteRecordSize>> heldStrips_;
    int16_t sends_[kRouteChannels][kSends];
    BusStripRecord* busStrips_[kBusStrips] = {};
    int16_t outputs_[kRouteChannels] = {};
    int16_t inputAssignment_[kAudioChannels];
    CmStr outputNames_[kDriverChannels];
    CmStr inputNames_[kDriverChannels];
    uint16_t outputGains_[kDriverChannels];
    int16_t outputMap_[kDriverChannels];
    uint8_t outputActive_[kDriverChannels] = {};
    uint8_t inputActive_[kDriverChannels] = {};
    int16_t busOutputs_[kBusOutputs] = {};
    ExternalBusRecord* external_[kExternalSlots] = {};
    int32_t outputAdded_ = -1;
    int32_t outputRemoved_ = -1;
    int32_t addedCount_ = 0;
    int32_t removedCount_ = 0;
    int32_t inputAdded_ = -1;
    int32_t externalSlotCount_ = 0;
    int32_t aliasSlotCount_ = 0;
    int32_t busStripCount_ = 0;
    int32_t outputCount_ = 2;
    int32_t inputCount_ = 0;
    int32_t outputDelta_ = 0;
    uint8_t dirty_ = 0;
    std::thread::id owner_;
};

template <typename F> void AHostBusses::forEachRouteChannel(F&& f) {
    const int32_t channels = getChannelCount();
    for (int32_t c = 0; c < channels; ++c)
        f(c);
    for (int32_t s = 0; s < busStripCount_; ++s)
        f(kAudioChannels + s);
}

} // namespace lumetra
