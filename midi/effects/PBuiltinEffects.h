#pragma once
// What the built-in MIDI effects share: their parameter tables, the opener of their editors
// (a UI layer installs it), the events they add, their random numbers and their
// registration as components of the slots' menus.

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "midi/effects/PMidiEffectBase.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace lumetra {

class CmStr;
class PMidiEvent;
class UView;

// The parameters of one effect: local id, the name its skin asks for and the name automation
// shows (none for a parameter without one).
class PEffectParameterTable {
public:
    struct Entry {
        int32_t localId;
        const char* skinName;
        const char* displayName;
        UValue* value;
    };
    void add(int32_t localId, const char* skinName, const char* displayName, UValue& value);
    const Entry* byId(int32_t localId) const;
    const Entry* byName(const char* name) const;
    // The value of the id, owned by `effect` under the id as its tag; none for an unknown id.
    UValue* answer(PMidiEffectBase& effect, int32_t localId) const;
    // The value a skin asks for by name, through the effect's own lookup by id; any other name
    // gets the device node's answer (its automation switches).
    UValue* byName(PMidiEffectBase& effect, const char* name) const;
    // The display name of the parameter behind a tag of `effect`'s slot, with the slot's name;
    // false for an id without one.
    bool nameOf(const PMidiEffectBase& effect, int32_t tag, CmStr& text) const;
    // Writes / reads every value in table order, one int32 each; a read value is clamped to
    // its range and not taken for an edit.
    bool write(FArchive& archive) const;
    bool read(FArchive& archive) const;

private:
    std::vector<Entry> entries_;
};

// Builds an effect's editor from the skin element of that name: mode 1 a window titled
// `title`, mode 0 a view to embed. Installed by the effects' UI library.
using PEffectEditorBuilder = UView* (*)(PMidiEffectBase& effect, const char* element, int32_t mode, const char* title);
// Closes every editor window of the effect.
using PEffectEditorCloser = void (*)(PMidiEffectBase& effect);
void setEffectEditorHooks(PEffectEditorBuilder builder, PEffectEditorCloser closer);
PEffectEditorBuilder getEffectEditorBuilder();
// The windows go, then the slots' edit switches go off.
bool closeBuiltinEditors(PMidiEffectBase& effect);
// The common opener: mode 1 builds `window` titled "<component> <title>", mode 0 builds
// `view`; any other mode, or no builder installed, answers none.
UView* openBuiltinEditor(PMidiEffectBase& effect, const char* component, const char* window, const char* view,
                         int32_t mode, const char* title);

// A plain copy of `from` taken from the event pool's reserve (no lock, no heap), for an
// effect to change: the event it was handed is lent and stays as it came. None when the
// reserve is empty.
PMidiEvent* copyForChange(const PMidiEvent& from);
// A note an effect adds: such a copy, marked as relative to the running transport.
PMidiEvent* makeAddedEvent(const PMidiEvent& from);
// Sends an event of the effect's own (in the send's channel for a send) and releases it;
// false for none.
bool sendOwn(PMidiEffectBase& effect, PMidiEvent* event);
// The send's channel, for a send whose channel value is not -1; the event is changed in place.
void applySendChannel(const PMidiEffectBase& effect, PMidiEvent& event);

// Numbers 0..32767 from a seed of the effect's own, so that one effect's draws neither depend
// on nor disturb another's (and a test can repeat them). The state is atomic: a previewed note
// on the main thread may draw while the player's thread does (the draws then merely interleave).
class PEffectRandom {
public:
    static constexpr int32_t kMaximum = 32767;
    explicit PEffectRandom(uint32_t seed = 1) : state_(seed) {}
    void seed(uint32_t seed) { state_.store(seed, std::memory_order_relaxed); }
    int32_t next()
    {
        const uint32_t state = state_.load(std::memory_order_relaxed) * 1103515245u + 12345u;
        state_.store(state, std::memory_order_relaxed);
        return int32_t((state >> 16) & 0x7FFF);
    }
    // (r x n) / 32767, truncated: 0..n.
    static int32_t drawOver(int32_t r, int32_t n) { return int32_t((int64_t(r) * n) / kMaximum); }
    int32_t draw(int32_t n) { return drawOver(next(), n); }

private:
    std::atomic<uint32_t> state_;
};

// The component of that name in "Midi Module Class", whose factory makes the effect named
// after it; once per name.
template <class T>
void registerBuiltinEffect(const char* component)
{
    PMidiEffectBase::registerEffect(component, [](CmObject*) -> CmObject* {
        auto* effect = new T();
        effect->setName(T::kComponent);
        return effect;
    });
}

// The class (under `base`), and the start-up hook named after it that offers the effect in
// the slots' menus.
template <class T>
void registerBuiltinClass(const FClass* base, int16_t version = 0)
{
    registerClass<T>(base, &createDefaultInstance<T>, version);
    static FInitializer hook(
        [] {
            registerBuiltinEffect<T>(T::kComponent);
            return true;
        },
        T::typeNames.name);
    // Also now, so that whatever registers the effects offers them.
    registerBuiltinEffect<T>(T::kComponent);
}

// The effect's slot position for an automation event of this slot; -1 for another slot or a
// position past the registered parameters.
int32_t automationPosition(const PMidiEffectBase& effect, int32_t tag);
// Automation the channel plays by tag, as the effect's parameter event of that time.
bool playTaggedAutomation(PMidiEffectBase& effect, int32_t tag, double time, double value);
// A parameter event the chain hands to its owner is the effect's automation (true); any
// other event is not taken (false).
bool takeParameterEvent(PMidiEffectBase& effect, PEvent* event);
// What an effect's processEvent does first: kRefused for no event or an output without a
// connection (it answers false), kAutomation for a parameter event taken as its automation
// (true); kOwn leaves the event to the effect.
enum class PEffectIntake { kRefused, kAutomation, kOwn };
PEffectIntake takeIn(PMidiEffectBase& effect, PEvent* event);
// A parameter event of the effect's own slot and parameters goes to its
// setParameterFromEvent (true); any other to the base's handling of the slot switches.
bool applyOwnParameterEvent(PMidiEffectBase& effect, const PParamEvent& event);
// The float mapped into min..max, rounded to the nearest integer.
int32_t mapNormalized(float normalized, int32_t min, int32_t max);

void registerBuiltinMidiEffects();

} // namespace lumetra
