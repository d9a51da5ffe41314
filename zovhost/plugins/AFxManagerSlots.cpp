// The slot tables of the mixer's effects: 4 send, 2 master, 2 instrument and 2 insert slots
// for each of 352 channels, with the fit checks, the group bypasses, the switching around
// changes of the engine's audio settings and the insert parameter tags.
//
// An effect taken out of a slot is switched off and taken out of the engine's and the
// operator graph's reach first; it is freed only once the engine has finished a block.

#include <cstring>

#include "devices/audio/AEngineInterface.h"
#include "devices/audio/AOperatorContainer.h"
#include "devices/audio/AudioGraph.h"
#include "foundation/text/UTranslator.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/AFxManagerHooks.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

// Translates the format first and fills in the values after, so a translation must keep the same
// placeholders in the same order. The result is cut to 511 characters; a format that uses only one
// text leaves the second argument unread.
std::string formatText(const char* format, int32_t number, const std::string& a, const std::string& b = {})
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, UTranslator::instance().translate(format), int(number), a.c_str(), b.c_str());
    return buffer;
}

} // namespace

// ---- getters ------------------------------------------------------------------------------

ANEffect* AFxManager::getSendEffect(int32_t i) const
{
    // Send numbers run on into the master slots: with 4 send slots, 4 and 5 reach master slots 0
    // and 1. Any other number gives null.
    if (i >= 0 && i < kSendSlots)
        return sendSlots_[i];
    if (i >= kSendSlots && i < kSendSlots + kMasterSlots)
        return masterSlots_[i - kSendSlots];
    return nullptr;
}

ANEffect* AFxManager::getMasterEffect(int32_t i) const
{
    return i >= 0 && i < kMasterSlots ? masterSlots_[i] : nullptr;
}

// The insert table is flat, two places to a channel, so channel 3 slot 1 is entry 7. Both numbers
// are checked before they are combined, since slot 2 of one channel would otherwise land on slot 0
// of the next.
ANEffect* AFxManager::getInsertEffect(int32_t channel, int32_t slot) const
{
    return channel >= 0 && channel < kChannels && slot >= 0 && slot < 2 ? insertSlots_[channel * 2 + slot] : nullptr;
}

ANEffect* AFxManager::getInstrument(int32_t i) const
{
    return i >= 0 && i < kInstrumentSlots ? instrumentSlots_[i] : nullptr;
}

// Only inserts use the channel; the other kinds are found by slot alone. An unknown kind gives
// null, just as an empty slot does.
ANEffect* AFxManager::getEffect(int32_t kind, int32_t channel, int32_t slot) const
{
    switch (kind) {
    case kSendEffectKind:
        return getSendEffect(slot);
    case kMasterEffectKind:
        return getMasterEffect(slot);
    case kInsertEffectKind:
        return getInsertEffect(channel, slot);
    case kInstrumentKind:
        return getInstrument(slot);
    default:
        return nullptr;
    }
}

// ---- setters ------------------------------------------------------------------------------

int32_t AFxManager::setEffect(int32_t kind, int32_t channel, int32_t slot, int32_t listIndex)
{
    // The result is 1 when the slot was changed or cleared and 0 when the slot does not exist or
    // the effect could not be made. Too little memory gives -2; an effect that does not fit gives
    // -1, or kNeedsInstrument or kNeedsEffect when it is of the wrong sort.
    switch (kind) {
    case kSendEffectKind:
        return setSendEffect(slot, listIndex);
    case kMasterEffectKind:
        return setMasterEffect(slot, listIndex);
    case kInsertEffectKind:
        return setInsertEffect(channel, slot, listIndex);
    case kInstrumentKind:
        return setInstrument(slot, listIndex);
    // No slot table here belongs to this kind, so the request counts as done without changing
    // anything.
    case kInputEffectKind:
        return 1;
    default:
        return 0;
    }
}

// The effect gets its rate and block size before it is opened, so that it opens with the engine's
// current settings. An engine that reports no rate is taken to run at 44100.
void AFxManager::prepareSlotEffect(ANEffect* effect)
{
    AEngineInterface* engine = AEngineInterface::instance();
    lastBlockSize = engine->engineGetBlockSize();
    const double rate = engine->engineGetSampleRate();
    effect->setSampleRate(float(rate > 0.0 ? rate : 44100.0));
    effect->setBlockSize(lastBlockSize);
    effect->open();
}

// The caller has switched the effect off and told the engine and the graph.
void AFxManager::removeSlotEffect(ANEffect*& slot)
{
    // The slot is passed by reference, so the caller's table entry itself becomes null. The editor
    // and the ports go while the effect still exists, and the entry is cleared before the effect
    // is retired so that no getter can hand it out afterwards.
    ANEffect* effect = slot;
    if (effect == nullptr)
        return;
    AFxManagerHooks& hooks = fxManagerHooks();
    if (hooks.closeEffectEditor != nullptr)
        hooks.closeEffectEditor(effect);
    if (hooks.removeEffectPorts != nullptr)
        hooks.removeEffectPorts(effect);
    slot = nullptr;
    takeOutOfInstanceList(effect);
    // The effect is handed over for later freeing instead of being deleted here, because a block
    // that is still running may be using it.
    retire(effect);
}

namespace {

// Whether an effect fits a slot group.
bool fitsSend(const ANEffect& e)
{
    // A send is fed mono, so a 2-in 2-out effect fits only if it carries the mono flag; a 1-in
    // 2-out effect fits without it. Exactly two outputs are needed in both cases.
    return (e.getNumInputs() == 1 || (e.getFlags() & effFlagsCanMono) != 0) && e.getNumOutputs() == 2;
}
// The inputs must be exactly two, but more outputs are accepted: 2-in 6-out fits, 1-in 2-out does
// not.
bool fitsMaster(const ANEffect& e) { return e.getNumInputs() == 2 && e.getNumOutputs() >= 2; }
bool fitsInstrument(const ANEffect& e) { return (e.getFlags() & effFlagsIsSynth) != 0; }

} // namespace

// The engine and the graph hold (effect) or drop (null) the effect of a send (kind 0), master
// (kind 1) or instrument (kind 4) slot; the engine runs no instruments itself.
void AFxManager::connectSlotEffect(int32_t kind, int32_t slot, ANEffect* effect)
{
    AEngineInterface* engine = AEngineInterface::instance();
    AOperatorContainer* root = rootContainer();
    // The engine is given the effect's record while the graph takes the effect object, so both
    // must be told about each change or one would keep a pointer to an effect that is going away.
    if (kind != kInstrumentKind)
        engine->engineSetSlotEffect(kind, slot, effect != nullptr ? effect->getRecord() : nullptr);
    // Without a graph there is nothing more to connect; the engine has its record by now.
    if (root == nullptr)
        return;
    if (kind == kSendEffectKind)
        root->setSendEffect(slot, effect);
    else if (kind == kMasterEffectKind)
        root->setMasterInsertEffect(slot, effect);
    else
        root->setInstrument(slot, effect);
}

// Replaces the effect of a send, master or instrument slot. The old one is switched off and
// out of the engine's and the graph's reach before it goes; the new one takes its state.
int32_t AFxManager::replaceSlotEffect(int32_t kind, int32_t slot, int32_t listIndex, ANEffect*& place)
{
    // Stays false when the slot was empty, so a first effect is loaded switched off, while a
    // replacement for a running effect starts running.
    bool wasOn = false;
    if (ANEffect* old = place) {
        wasOn = old->isActive();
        old->setActive(false);
        connectSlotEffect(kind, slot, nullptr);
        removeSlotEffect(place);
    }
    // A negative list index only empties the slot. By now the old effect is gone, so this is a
    // success even if the slot was empty before.
    if (listIndex < 0)
        return 1;
    // The host callback's routing request asks which send or instrument slot is opening.
    const bool marksOpening = kind != kMasterEffectKind;
    // The slot number is visible only while newInstance runs, since the plug-in can call back
    // during its creation. It returns to -1 straight after, whether or not the creation succeeded.
    if (marksOpening)
        slotBeingOpened_.store(slot, std::memory_order_release);
    const int32_t id = newInstance(listIndex);
    if (marksOpening)
        slotBeingOpened_.store(-1, std::memory_order_release);
    // An id may be given even though no effect came of it; that id must then be removed again, or
    // it would stay taken.
    ANEffect* effect = id >= 0 ? findInstanceEffect(id) : nullptr;
    if (effect == nullptr) {
        if (id >= 0)
            removeInstance(id);
        return 0;
    }
    effect->listIndex = listIndex;
    effect->setChannel(-1);
    effect->setSlot(slot);
    effect->setKind(kind);
    // The fit can be judged only on a loaded effect, because its inputs, outputs and flags come
    // from the effect itself. The old effect has already been removed, so a refusal leaves the
    // slot empty.
    const bool fits = kind == kSendEffectKind     ? fitsSend(*effect)
                      : kind == kMasterEffectKind ? fitsMaster(*effect)
                                                  : fitsInstrument(*effect);
    if (!fits) {
        // This effect was not yet connected to the engine or the graph, so it is disposed of at
        // once and needs no retiring. It leaves the instance list first, so that no walk over the
        // list meets a freed effect.
        takeOutOfInstanceList(effect);
        disposeEffect(effect);
        removeInstance(id);
        return kind == kInstrumentKind ? kNeedsInstrument : -1;
    }
    place = effect;
    // The order matters: the effect is opened with the right rate and block size, then connected,
    // and switched on last, so that it does not run before it is ready.
    prepareSlotEffect(effect);
    connectSlotEffect(kind, slot, effect);
    effect->setActive(wasOn);
    return 1;
}

int32_t AFxManager::setSendEffect(int32_t slot, int32_t listIndex)
{
    // Memory is checked only for loading. Clearing a slot must work when memory is short, as it is
    // a way to get some back.
    if (listIndex >= 0 && getFreeMemory() < kMinimumFreeMemory)
        return -2;
    // These two numbers are the master slots seen through the send numbering, as in getSendEffect:
    // 5 becomes master slot 1.
    if (slot == 4 || slot == 5)
        return setMasterEffect(slot - kSendSlots, listIndex);
    if (slot < 0 || slot >= kSendSlots)
        return 0;
    return replaceSlotEffect(kSendEffectKind, slot, listIndex, sendSlots_[slot]);
}

int32_t AFxManager::setMasterEffect(int32_t slot, int32_t listIndex)
{
    if (slot < 0 || slot >= kMasterSlots)
        return 0;
    return replaceSlotEffect(kMasterEffectKind, slot, listIndex, masterSlots_[slot]);
}

// The old instrument may be running in the graph: it is switched off and taken out first,
// like the send and master effects.
int32_t AFxManager::setInstrument(int32_t slot, int32_t listIndex)
{
    if (listIndex >= 0 && getFreeMemory() < kMinimumFreeMemory)
        return -2;
    if (slot < 0 || slot >= kInstrumentSlots)
        return 0;
    return replaceSlotEffect(kInstrumentKind, slot, listIndex, instrumentSlots_[slot]);
}

int32_t AFxManager::setInsertEffect(int32_t channel, int32_t slot, int32_t listIndex)
{
    if (channel < 0 || channel >= kChannels || slot < 0 || slot > 1)
        return 0;
    if (listIndex >= 0 && getFreeMemory() < kMinimumFreeMemory)
        return -2;
    // A reference to the table entry, so that the assignments below change the table itself and
    // not a copy of the pointer.
    ANEffect*& place = insertSlots_[channel * 2 + slot];
    bool wasOn = false;
    if (ANEffect* old = place) {
        // The state is read before the effect is deleted, and the entry is cleared right after, so
        // a failed load below leaves an empty slot and not a dangling pointer.
        wasOn = old->isActive();
        deleteEffect(old);
        place = nullptr;
    }
    if (listIndex < 0)
        return 1;
    ANEffect* effect = newEffect(listIndex);
    if (effect == nullptr)
        return 0;
    // An instrument plays notes; a track's insert takes effects only.
    const bool instrument = fitsInstrument(*effect);
    // An insert may have at most two inputs and two outputs. A 2-in 6-out effect is refused with
    // -1, while an instrument gets kNeedsEffect whatever its channel counts are.
    if (instrument || effect->getNumInputs() >= 3 || effect->getNumOutputs() >= 3) {
        if (AFxManagerHooks& hooks = fxManagerHooks(); hooks.removeEffectPorts != nullptr)
            hooks.removeEffectPorts(effect);
        // The id is copied first because the effect can no longer be read once it has been
        // disposed of.
        const int32_t id = effect->instanceId;
        disposeEffect(effect);
        removeInstance(id);
        return instrument ? kNeedsEffect : -1;
    }
    effect->setChannel(channel);
    effect->setSlot(slot);
    effect->setKind(kInsertEffectKind);
    place = effect;
    effect->open();
    effect->setActive(wasOn);
    return 1;
}

// ---- bypass and switching -----------------------------------------------------------------

bool AFxManager::isBypassed(int32_t kind, int32_t index) const
{
    switch (kind) {
    case kSendEffectKind:
        return sendsBypassed_;
    case kMasterEffectKind:
        return mastersBypassed_;
    case kInsertEffectKind:
        // Only inserts are bypassed channel by channel, so the index counts for them alone; a
        // channel out of range is reported as not bypassed.
        return index >= 0 && index < kChannels && channelBypass_.test(index);
    default:
        return false;
    }
}

void AFxManager::setBypass(int32_t kind, bool on, int32_t index)
{
    // Switching the bypass on records which slots were active and turns those off; switching it
    // off turns the recorded ones on again. With slots 0 and 2 active, bits 0 and 2 are set and
    // only those two come back.
    const auto group = [on](ANEffect* const* slots, int32_t count, ChannelMask& memory, bool& flag) {
        // The flag makes a repeated request do nothing. Without it a second one would find all
        // slots off and overwrite the memory, and nothing would come back later.
        if (on && !flag) {
            for (int32_t i = 0; i < count; ++i) {
                const bool active = slots[i] != nullptr && slots[i]->isActive();
                memory.assign(i, active);
                if (active)
                    slots[i]->setActive(false);
            }
            flag = true;
        } else if (!on && flag) {
            // The memory belongs to the slot, not to the effect: a slot emptied meanwhile is
            // skipped, and an effect put there during the bypass comes on if its predecessor was
            // on.
            for (int32_t i = 0; i < count; ++i)
                if (slots[i] != nullptr && memory.test(i))
                    slots[i]->setActive(true);
            flag = false;
        }
    };
    if (kind == kSendEffectKind) {
        group(sendSlots_, kSendSlots, sendMemory_, sendsBypassed_);
    } else if (kind == kMasterEffectKind) {
        group(masterSlots_, kMasterSlots, masterMemory_, mastersBypassed_);
    } else if (kind == kInsertEffectKind && index >= 0 && index < kChannels) {
        // The same scheme for a single channel, with two bits of insertMemory_ laid out like the
        // insert table: channel 3 uses bits 6 and 7.
        if (on && !channelBypass_.test(index)) {
            for (int32_t slot = 0; slot < 2; ++slot) {
                ANEffect* effect = insertSlots_[index * 2 + slot];
                const bool active = effect != nullptr && effect->isActive();
                insertMemory_.assign(index * 2 + slot, active);
                if (active)
                    effect->setActive(false);
            }
            channelBypass_.set(index);
        } else if (!on && channelBypass_.test(index)) {
            for (int32_t slot = 0; slot < 2; ++slot)
                if (ANEffect* effect = insertSlots_[index * 2 + slot]; effect != nullptr &&
                                                                        insertMemory_.test(index * 2 + slot))
                    effect->setActive(true);
            channelBypass_.clear(index);
        }
    }
}

bool AFxManager::isInsertActive(int32_t channel) const
{
    for (int32_t slot = 0; slot < 2; ++slot)
        if (ANEffect* effect = getInsertEffect(channel, slot); effect != nullptr && effect->isActive())
            return true;
    return false;
}

// For sends, masters and instruments the whole group is searched and the index is ignored; for
// inserts the index is the channel.
bool AFxManager::isActive(int32_t kind, int32_t index) const
{
    const auto any = [](ANEffect* const* slots, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            if (slots[i] != nullptr && slots[i]->isActive())
                return true;
        return false;
    };
    switch (kind) {
    case kSendEffectKind:
        return any(sendSlots_, kSendSlots);
    case kMasterEffectKind:
        return any(masterSlots_, kMasterSlots);
    case kInsertEffectKind:
        return isInsertActive(index);
    case kInstrumentKind:
        return any(instrumentSlots_, kInstrumentSlots);
    default:
        return false;
    }
}

bool AFxManager::isMasterEffectActive() const { return isActive(kMasterEffectKind, 0); }

void AFxManager::enableSendEffects(bool on)
{
    // Each switching off records the states afresh, and switching on revives only what was on at
    // the latest recording. This memory is separate from that of setBypass.
    for (int32_t i = 0; i < kSendSlots; ++i) {
        ANEffect* effect = getSendEffect(i);
        if (effect == nullptr)
            continue;
        if (!on) {
            enableMemory_[i] = effect->isActive() ? 1 : 0;
            effect->setActive(false);
        } else if (enableMemory_[i] != 0) {
            effect->setActive(true);
        }
    }
}

void AFxManager::enableMasterEffects(bool on)
{
    for (int32_t i = 0; i < kMasterSlots; ++i) {
        ANEffect* effect = getMasterEffect(i);
        if (effect == nullptr)
            continue;
        if (!on) {
            // The master states follow the send states in the same array, so with 4 send slots
            // they are entries 4 and 5.
            enableMemory_[kSendSlots + i] = effect->isActive() ? 1 : 0;
            effect->setActive(false);
        } else if (enableMemory_[kSendSlots + i] != 0) {
            effect->setActive(true);
        }
    }
}

void AFxManager::suspendEffects()
{
    // A saved state of 1 means the effect is to be switched on again, -1 that there is nothing to
    // restore. An effect visited twice would lose its state, since the second visit finds it off
    // and writes -1; the instance list and the insert table must therefore not share effects.
    const auto suspend = [](ANEffect* effect) {
        if (effect->isActive()) {
            effect->savedOnState = 1;
            effect->setActive(false);
        } else {
            effect->savedOnState = -1;
        }
    };
    for (ANEffect* effect = instances_; effect != nullptr; effect = effect->next)
        suspend(effect);
    for (ANEffect* effect : insertSlots_)
        if (effect != nullptr)
            suspend(effect);
}

void AFxManager::resumeEffects()
{
    AFxManagerHooks& hooks = fxManagerHooks();
    bool restored = false;
    for (ANEffect* effect = instances_; effect != nullptr; effect = effect->next) {
        // Clearing the state after use makes a second resume harmless: it finds -1 and leaves the
        // effect as it is.
        if (effect->savedOnState >= 0) {
            effect->setActive(effect->savedOnState != 0);
            effect->savedOnState = -1;
            restored = true;
        }
    }
    for (int32_t position = 0; position < kInsertSlots; ++position) {
        ANEffect* effect = insertSlots_[position];
        if (effect == nullptr || effect->savedOnState < 0)
            continue;
        effect->setActive(effect->savedOnState != 0);
        effect->savedOnState = -1;
        // Two entries make a channel, so entry 7 reports channel 3. The hook may be called twice
        // for a channel whose two inserts were both suspended.
        if (hooks.updateInsertActive != nullptr)
            hooks.updateInsertActive(position / 2);
    }
    // Only effects from the instance list count here, as the inserts have been reported channel by
    // channel above.
    if (restored && hooks.refreshEffectState != nullptr)
        hooks.refreshEffectState();
}

void AFxManager::beginAudioChange()
{
    // Must run before the engine's settings change: the effects are switched off, and the block
    // size and rate read below become the old values that endAudioChange compares with.
    suspendEffects();
    // The graph rebuilds once, when the change ends.
    if (AOperatorContainer* root = rootContainer())
        root->suspend();
    AEngineInterface* engine = AEngineInterface::instance();
    lastBlockSize = engine->engineGetBlockSize();
    const double rate = engine->engineGetSampleRate();
    lastSampleRate = rate > 0.0 ? rate : 44100.0;
}

void AFxManager::endAudioChange(bool force)
{
    AEngineInterface* engine = AEngineInterface::instance();
    const int32_t blockSize = engine->engineGetBlockSize();
    const double engineRate = engine->engineGetSampleRate();
    // The same fallback as in beginAudioChange, so an engine that reports no rate before and after
    // gives 44100 both times and does not look changed.
    const double rate = engineRate > 0.0 ? engineRate : 44100.0;
    // The effects are told only about a real difference, unless the caller insists. They get the
    // old values along with the new ones, so the remembered values may be replaced only after all
    // slots have been visited.
    if (force || blockSize != lastBlockSize || rate != lastSampleRate) {
        const auto apply = [&](ANEffect* effect) {
            if (effect != nullptr)
                effect->setBlockSizeAndSampleRate(blockSize, lastBlockSize, rate, lastSampleRate);
        };
        for (ANEffect* effect : sendSlots_)
            apply(effect);
        for (ANEffect* effect : masterSlots_)
            apply(effect);
        for (ANEffect* effect : insertSlots_)
            apply(effect);
        for (ANEffect* effect : instrumentSlots_)
            apply(effect);
        lastBlockSize = blockSize;
        lastSampleRate = rate;
    }
    // The graph comes back first, once the effects know their new settings, and the effects are
    // switched on last, the reverse of beginAudioChange.
    if (AOperatorContainer* root = rootContainer())
        root->resume();
    resumeEffects();
}

void AFxManager::updateSampleRate()
{
    AEngineInterface* engine = AEngineInterface::instance();
    const double engineRate = engine->engineGetSampleRate();
    const double rate = engineRate > 0.0 ? engineRate : 44100.0;
    AudioGraph::instance().setSampleRate(rate);
    // The engine's processing is held while the effects change their rate, so that no block runs
    // with some at the old rate and some at the new. The hold must be released on every way out,
    // so an early return must not be added before the end.
    engine->engineHoldProcessing();
    const auto change = [rate](ANEffect* effect) {
        if (effect != nullptr)
            effect->changeSampleRate(rate);
    };
    for (ANEffect* effect : sendSlots_)
        change(effect);
    for (ANEffect* effect : masterSlots_)
        change(effect);
    for (ANEffect* effect : insertSlots_)
        change(effect);
    for (ANEffect* effect : instrumentSlots_)
        change(effect);
    engine->engineReleaseProcessing();
}

// ---- insert parameters and tags -----------------------------------------------------------

int32_t AFxManager::countInsertParameters(int32_t channel) const
{
    // Each effect counts one item more than its parameters, for its program. Inserts with 10 and 5
    // parameters give 11 + 6 = 17.
    int32_t count = 0;
    for (ANEffect* effect : insertSlots_)
        if (effect != nullptr && effect->getChannel() == channel)
            count += effect->getNumParams() + 1;
    return count;
}

int32_t AFxManager::getInsertParameterTag(int32_t channel, int32_t n) const
{
    // Walks the channel's inserts in table order and takes n as a position in their joined items.
    // With 10 parameters in slot 0, n = 12 passes 11 items and is item 1 of slot 1, so the tag is
    // 6000 + 256 + 1 = 6257.
    int32_t start = 0;
    for (ANEffect* effect : insertSlots_) {
        if (effect == nullptr || effect->getChannel() != channel)
            continue;
        const int32_t items = effect->getNumParams() + 1;
        if (n < start + items)
            return 6000 + effect->getSlot() * 256 + (n - start);
        start += items;
    }
    return -1;
}

bool AFxManager::getInsertParameterName(int32_t channel, int32_t tag, std::string& text, int32_t maxLength) const
{
    // Undoes getInsertParameterTag: 6257 gives slot 1 and item 1, which is the effect's parameter
    // 0 because item 0 is the program.
    const int32_t slot = (tag - 6000) / 256;
    const int32_t item = (tag - 6000) % 256;
    ANEffect* effect = getInsertEffect(channel, slot);
    // An empty slot still gives a text to show, but the result is false.
    if (effect == nullptr) {
        text = formatText("Insert %d %s", slot + 1, "Not found");
        return false;
    }
    std::string name;
    if (item == 0) {
        name = UTranslator::instance().translate("Program");
    } else if (item <= effect->getNumParams()) {
        effect->getParamName(item - 1, name);
    }
    // With no limit or more than 20 characters there is room for the slot number and the effect's
    // name. Otherwise only the item's name is given, one character shorter than the limit: 8
    // leaves 7 characters, and 0 leaves none.
    if (maxLength == -1 || maxLength > 20)
        text = formatText("INS%d %s %s", slot + 1, effect->getInstanceName(), name);
    else
        text = name.substr(0, size_t(maxLength > 0 ? maxLength - 1 : 0));
    return true;
}

ANEffect* AFxManager::findEffectByTag(int32_t tag, int32_t* kind, int32_t* parameter) const
{
    // A tag holds the parameter in its low 16 bits, a code in the next 6 and the slot above them.
    // 5505027 is slot 1, code 20 and parameter 3, so it means the second master effect.
    if (parameter != nullptr)
        *parameter = tag & 0xffff;
    const int32_t code = (tag >> 16) & 0x3f;
    int32_t wanted = kSendEffectKind;
    int32_t slot = 0;
    // The codes come in pairs: 18 and 19 for sends, 20 and 21 for masters, 28 and 29 for
    // instruments. With any other code the search is for send slot 0.
    if (code == 18 || code == 19 || code == 20 || code == 21 || code == 28 || code == 29) {
        wanted = code <= 19 ? kSendEffectKind : code <= 21 ? kMasterEffectKind : kInstrumentKind;
        slot = tag >> 22;
    }
    if (kind != nullptr)
        *kind = wanted;
    // Effects in the send, master and instrument slots have channel -1 and are matched by kind and
    // slot alone; an effect with a channel must also match the tag's upper bits.
    for (ANEffect* effect = instances_; effect != nullptr; effect = effect->next)
        if (effect->getKind() == wanted && (effect->getChannel() < 0 || effect->getChannel() == tag >> 22) &&
            effect->getSlot() == slot)
            return effect;
    return nullptr;
}

void AFxManager::setKnobMode(int32_t mode)
{
    // The inserts get a walk of their own, as in suspendEffects, and those without a record are
    // passed over.
    for (ANEffect* effect = instances_; effect != nullptr; effect = effect->next)
        effect->dispatch(effSetEditKnobMode, 0, mode, nullptr, 0.0f);
    for (ANEffect* effect : insertSlots_)
        if (effect != nullptr && effect->getRecord() != nullptr)
            effect->dispatch(effSetEditKnobMode, 0, mode, nullptr, 0.0f);
    for (ANEffect* effect : instrumentSlots_)
        if (effect != nullptr)
            effect->dispatch(effSetEditKnobMode, 0, mode, nullptr, 0.0f);
}

} // namespace lumetra
