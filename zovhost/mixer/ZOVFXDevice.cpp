/*
 * Keeps plug-in effects reachable for automation: effects of the global slots become children of
 * three group nodes, while channel inserts go to their mixer channel and into a plain list. A
 * timed call walks both and plays automation up to the output position, and a transport stop walks
 * them again to end edits. Both walks share one lock with the methods that add, remove or forget
 * effects. The insert parameter functions are static and take another path: they find the effect
 * through the plug-in manager by channel and tag. One device at a time is published in an atomic
 * pointer.
 */
#include "zovhost/mixer/ZOVFXDevice.h"

#include <algorithm>
#include <atomic>

#include "foundation/object/FClass.h"
#include "model/playback/PParamEvent.h"
#include "transport/TGTransport.h"
#include "ui/controls/UValue.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

std::atomic<ZOVFXDevice*> gDevice{nullptr};

void forgetDestroyed(ANEffect* effect)
{
    // A destroyed effect reports here from wherever it dies; without a published device there is
    // no list to clean.
    if (ZOVFXDevice* device = gDevice.load(std::memory_order_acquire))
        device->forgetEffect(effect);
}

// The switches lock for the whole timed call and stop handling; FLock is recursive.
class Hold {
public:
    explicit Hold(FLock& lock) : lock_(lock) { lock_.lock(); }
    ~Hold() { lock_.unlock(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    FLock& lock_;
};

PDeviceNode* makeGroup(const char* name, ZOVFXDevice* device)
{
    // The device takes the node over as its child, so the group pointers kept by the constructor
    // need no release.
    auto* node = new PDeviceNode(name, device);
    device->addChild(node);
    return node;
}

} // namespace

ZOVFXDevice::ZOVFXDevice() : PDevice("ZOV Effects")
{
    sendEffectsNode_ = makeGroup("Send Effects", this);
    masterInsertsNode_ = makeGroup("Master Inserts", this);
    synthsNode_ = makeGroup("ZOV Synths", this);
    insertEffects_.reserve(10);
}

ZOVFXDevice::~ZOVFXDevice()
{
    // The group nodes show effects they do not own: they leave before the nodes go.
    for (PDeviceNode* group : {sendEffectsNode_, masterInsertsNode_, synthsNode_})
        while (group->getChildCount() > 0)
            hideNode(group, static_cast<PDeviceNode*>(group->getChild(group->getChildCount() - 1)));
    forget(this);
}

ZOVFXDevice* ZOVFXDevice::get() { return gDevice.load(std::memory_order_acquire); }

ZOVFXDevice* ZOVFXDevice::create()
{
    if (get() != nullptr)
        return nullptr;
    auto* device = new ZOVFXDevice();
    gDevice.store(device, std::memory_order_release);
    ANEffect::setDestroyListener(&forgetDestroyed);
    return device;
}

void ZOVFXDevice::forget(ZOVFXDevice* device)
{
    // compare_exchange_strong overwrites its first argument when it fails, hence the copy. A
    // device that was never published matches nothing, so destroying it leaves both the published
    // one and the listener in place.
    ZOVFXDevice* expected = device;
    if (gDevice.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel))
        ANEffect::setDestroyListener(nullptr);
}

bool ZOVFXDevice::isAutomationReadOn()
{
    ZOVFXDevice* device = get();
    UValue* value = device ? device->getReadEnableValue() : nullptr;
    return value != nullptr && value->getValue() != 0;
}

bool ZOVFXDevice::isAutomationWriteOn()
{
    ZOVFXDevice* device = get();
    UValue* value = device ? device->getWriteEnableValue() : nullptr;
    return value != nullptr && value->getValue() != 0;
}

// Insert effects have no group and yield null like unknown kinds, so callers must cope with null;
// hideNode does.
PDeviceNode* ZOVFXDevice::groupOf(int32_t kind) const
{
    switch (kind) {
    case kSendEffectKind:
        return sendEffectsNode_;
    case kMasterEffectKind:
        return masterInsertsNode_;
    case kInstrumentKind:
        return synthsNode_;
    default:
        return nullptr;
    }
}

void ZOVFXDevice::addEffect(ANEffect* effect)
{
    if (effect == nullptr)
        return;
    Hold hold(lock_);
    const int32_t kind = effect->getKind();
    if (kind == kInsertEffectKind) {
        // A second entry would play the effect's automation twice in each timed call.
        if (std::find(insertEffects_.begin(), insertEffects_.end(), effect) != insertEffects_.end())
            return;
        // An insert without a mixer or channel is still listed below, so its automation plays
        // although no channel shows it.
        if (ZOVMixerDevice* mixer = ZOVMixerDevice::get())
            if (ZOVChannel* channel = mixer->getChannelByEngineIndex(effect->getChannel()))
                channel->addInsertNode(effect);
        insertEffects_.push_back(effect);
        return;
    }
    if (PDeviceNode* group = groupOf(kind))
        showNode(group, effect);
}

void ZOVFXDevice::showNode(PDeviceNode* parent, PDeviceNode* node)
{
    if (!parent || !node || parent->indexOfChild(node) >= 0)
        return;
    // The reference the parent takes over is one of the tree's own.
    node->retain();
    // A node has one parent at a time. Moving it drops the old parent's reference, and the retain
    // above becomes the new parent's, so the count ends where it began; a node without a parent
    // gains one.
    if (FNode* old = node->getParent()) {
        old->removeChild(node);
        node->release();
    }
    parent->addChild(node);
}

void ZOVFXDevice::hideNode(PDeviceNode* parent, PDeviceNode* node)
{
    // The release pairs with the retain in showNode and happens only if the node really was a
    // child here, so a second call does no harm to the count.
    if (parent && node && parent->removeChild(node))
        node->release();
}

void ZOVFXDevice::removeEffect(ANEffect* effect)
{
    if (effect == nullptr)
        return;
    Hold hold(lock_);
    const int32_t kind = effect->getKind();
    if (kind == kInsertEffectKind) {
        insertEffects_.erase(std::remove(insertEffects_.begin(), insertEffects_.end(), effect), insertEffects_.end());
        // The channel is looked up by the number the effect carries now, so the effect must be
        // removed before that number changes.
        if (ZOVMixerDevice* mixer = ZOVMixerDevice::get())
            if (ZOVChannel* channel = mixer->getChannelByEngineIndex(effect->getChannel()))
                channel->removeInsertNode(effect);
        return;
    }
    hideNode(groupOf(kind), effect);
}

// Neither kind nor channel is asked, since the effect is already being destroyed; every list is
// searched instead. For the same reason removeChild is not followed by a release, unlike in
// hideNode.
void ZOVFXDevice::forgetEffect(ANEffect* effect)
{
    Hold hold(lock_);
    insertEffects_.erase(std::remove(insertEffects_.begin(), insertEffects_.end(), effect), insertEffects_.end());
    for (PDeviceNode* group : {sendEffectsNode_, masterInsertsNode_, synthsNode_})
        group->removeChild(effect);
}

bool ZOVFXDevice::activatePorts()
{
    TGTransport& transport = TGTransport::instance();
    // The handle guards against a second timer when ports are activated twice.
    if (timerHandle_ == nullptr)
        timerHandle_ = transport.addTimedCallback(this, 0, kTimerPeriod, true, false);
    transport.addClient(this);
    return true;
}

bool ZOVFXDevice::deactivatePorts(bool)
{
    TGTransport& transport = TGTransport::instance();
    transport.removeClient(this);
    if (timerHandle_ != nullptr) {
        transport.removeTimedCallback(timerHandle_);
        // Clearing the handle lets the next activatePorts register a timer again.
        timerHandle_ = nullptr;
    }
    return true;
}

void ZOVFXDevice::onEvent(int32_t, double)
{
    ZOVDeck* deck = ZOVDeck::get();
    // Looking ahead by the deck's latency makes a change meet the audio that will be heard with
    // it: at play time 10.0 s and 0.02 s latency, events up to 10.02 s are played. Without a deck
    // the play time alone counts.
    playAutomationUpTo(TGTransport::instance().getPlayTimeSeconds() + (deck ? deck->getLatency() : 0.0));
}

void ZOVFXDevice::playAutomationUpTo(double to)
{
    Hold hold(lock_);
    for (PDeviceNode* group : {masterInsertsNode_, sendEffectsNode_, synthsNode_}) {
        for (int32_t i = 0; i < group->getChildCount(); ++i) {
            // Group children are plain device nodes by type, so those that are no effects are
            // passed over.
            auto* effect = dynamic_cast<ANEffect*>(group->getChild(i));
            if (effect == nullptr || effect->getAutomation() == nullptr)
                continue;
            // The automation track's player hands the span's events to the node, which
            // queues them; they are applied here once due.
            effect->playParameterEvents(to);
        }
    }
    for (ANEffect* effect : insertEffects_)
        effect->playParameterEvents(to);
}

bool ZOVFXDevice::stop()
{
    Hold hold(lock_);
    for (PDeviceNode* group : {masterInsertsNode_, sendEffectsNode_, synthsNode_})
        for (int32_t i = 0; i < group->getChildCount(); ++i)
            if (auto* effect = dynamic_cast<ANEffect*>(group->getChild(i)))
                effect->endEdit();
    for (ANEffect* effect : insertEffects_)
        effect->endEdit();
    return true;
}

// ---------------------------------------------------------------- insert parameters

ANEffect* ZOVFXDevice::insertEffect(int32_t channel, int32_t tag)
{
    AFxManager* manager = AFxManager::get();
    // The lower bound matters because integer division rounds toward zero: tag 5990 would give -10
    // / 256 = 0 and reach slot 0.
    if (manager == nullptr || tag < kFirstInsertTag)
        return nullptr;
    return manager->getEffect(kInsertEffectKind, channel, insertSlotOf(tag));
}

bool ZOVFXDevice::getInsertParameterName(int32_t channel, int32_t tag, std::string& text, int32_t maxLength)
{
    // The placeholder survives when there is no manager, and the result is true in either case.
    std::string buffer = "Unknown Insert";
    if (AFxManager* manager = AFxManager::get())
        manager->getInsertParameterName(channel, tag, buffer, maxLength);
    text = buffer;
    return true;
}

UValue* ZOVFXDevice::getInsertValue(int32_t channel, int32_t tag)
{
    ANEffect* effect = insertEffect(channel, tag);
    return effect ? effect->getValueForTag(tag) : nullptr;
}

void ZOVFXDevice::sendInsertEvent(int32_t channel, CmObject* event)
{
    auto* param = dynamic_cast<PParamEvent*>(event);
    if (param == nullptr)
        return;
    if (ANEffect* effect = insertEffect(channel, param->getTag()))
        effect->receiveAutomationEvent(event);
}

void ZOVFXDevice::playInsertAutomation(int32_t channel, double, int32_t tag, float value)
{
    ANEffect* effect = insertEffect(channel, tag);
    if (effect == nullptr)
        return;
    // Item 0 is the program and parameters start at item 1. Tag 6259 is 6000 + 1 x 256 + 3, so
    // slot 1, item 3, parameter index 2.
    const int32_t item = insertItemOf(tag);
    if (item != 0) {
        effect->setParameter(item - 1, value);
        return;
    }
    // Played automation truncates toward zero.
    effect->setProgram(int32_t(value * float(effect->getNumPrograms() - 1)));
}

void ZOVFXDevice::setInsertParameter(int32_t channel, int32_t tag, float value)
{
    ANEffect* effect = insertEffect(channel, tag);
    if (effect == nullptr)
        return;
    const int32_t item = insertItemOf(tag);
    if (item != 0) {
        effect->setParameter(item - 1, value);
        // Only the user's path reports the change for automation; playInsertAutomation leaves this
        // out, so playback is not recorded again.
        effect->automateInsert(item - 1, value);
        return;
    }
    // The user's change rounds to the nearest program.
    UIntValue program(0, std::max(effect->getNumPrograms() - 1, 0));
    // The range ends at the last program, and at 0 for an effect without programs, so the range is
    // never inverted.
    program.setNormalized(value);
    effect->setProgramRecorded(program.getValue());
}

void registerZovFxDeviceClasses()
{
    registerClass<ZOVFXDevice>(PDevice::classRecord(), &createDefaultInstance<ZOVFXDevice>);
}

} // namespace lumetra
