#pragma once
// The studio device "ZOV Effects": the plug-in effects of the global slots (sends, master
// inserts, instruments) hang under its three group nodes, the channel inserts under their
// mixer channels, so that they take part in automation like any other device node. A
// transport timer plays their automation, stopping the transport ends their edits, and the
// mixer channels reach their insert effects' parameters (tags 6000 and up) through it.

#include <string>
#include <vector>

#include "devices/core/PDevice.h"
#include "foundation/threads/FLock.h"
#include "transport/TTransport.h"

namespace lumetra {

class ANEffect;
class PParamEvent;
class UValue;
struct TTimedCallback;

class ZOVFXDevice : public PDevice, public TEventReceiver, public TTransportClient {
    LUMETRA_DECLARE_CLASS(ZOVFXDevice, PDevice)
public:
    static constexpr int32_t kFirstInsertTag = 6000;
    static constexpr int32_t kInsertBlock = 256;
    static constexpr double kTimerPeriod = 0.01;

    // The process-wide device is made by the mixer's start-up; one made by class name
    // never takes that role.
    ZOVFXDevice();
    ~ZOVFXDevice() override;
    CmObject* clone() const override { return nullptr; }

    static ZOVFXDevice* get();
    // Makes the process-wide device (the mixer's start-up); null when one exists.
    static ZOVFXDevice* create();
    // The process-wide device stops being it (the mixer's shutdown).
    static void forget(ZOVFXDevice* device);

    // The process-wide device's automation switches (false without one).
    static bool isAutomationReadOn();
    static bool isAutomationWriteOn();

    // Slot and item of an insert tag: tag = 6000 + slot x 256 + item.
    static int32_t insertSlotOf(int32_t tag) { return (tag - kFirstInsertTag) / kInsertBlock; }
    static int32_t insertItemOf(int32_t tag) { return (tag - kFirstInsertTag) % kInsertBlock; }

    // An effect enters or leaves the tree (the mixer's slot changes); null and unknown
    // kinds are ignored.
    void addEffect(ANEffect* effect);
    void removeEffect(ANEffect* effect);
    // An effect that is being destroyed leaves every list it is in.
    void forgetEffect(ANEffect* effect);
    // A node shown under a parent that does not own it (the tree keeps a reference of its
    // own), and taken away again; nothing when already there or not there.
    static void showNode(PDeviceNode* parent, PDeviceNode* node);
    static void hideNode(PDeviceNode* parent, PDeviceNode* node);

    PDeviceNode* getSendEffectsNode() const { return sendEffectsNode_; }
    PDeviceNode* getMasterInsertsNode() const { return masterInsertsNode_; }
    PDeviceNode* getSynthsNode() const { return synthsNode_; }
    const std::vector<ANEffect*>& getInsertEffects() const { return insertEffects_; }

    // A mixer channel's insert parameters, by its engine channel number.
    static bool getInsertParameterName(int32_t channel, int32_t tag, std::string& text, int32_t maxLength);
    static UValue* getInsertValue(int32_t channel, int32_t tag);
    static void sendInsertEvent(int32_t channel, CmObject* event);
    // Played automation: a program value truncates to its program.
    static void playInsertAutomation(int32_t channel, double time, int32_t tag, float value);
    // The user's change: a program value rounds to the nearest program.
    static void setInsertParameter(int32_t channel, int32_t tag, float value);

    // PDevice
    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;

    // TEventReceiver: the automation of every effect up to the play time plus the output
    // latency.
    void onEvent(int32_t id, double seconds) override;
    // The timed call with an explicit end (seconds).
    void playAutomationUpTo(double to);

    // TTransportClient
    bool start() override { return true; }
    // Every edit in progress ends.
    bool stop() override;
    bool locate(const TTime&) override { return true; }
    void setLocators(const TTime&, const TTime&) override {}

    bool isTimerActive() const { return timerHandle_ != nullptr; }

private:
    static ANEffect* insertEffect(int32_t channel, int32_t tag);
    PDeviceNode* groupOf(int32_t kind) const;
    void eachGroupEffect(void (*visit)(ANEffect&, double), double to);

    TTimedCallback* timerHandle_ = nullptr;
    FLock lock_{"FLock"};
    PDeviceNode* sendEffectsNode_ = nullptr;
    PDeviceNode* masterInsertsNode_ = nullptr;
    PDeviceNode* synthsNode_ = nullptr;
    std::vector<ANEffect*> insertEffects_; // not owned
};

void registerZovFxDeviceClasses();

} // namespace lumetra
