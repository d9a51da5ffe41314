/*
 * Runs a logical preset as a MIDI effect on live events. Editing works on preset_, while
 * processEvent reads only a deep copy that publish() puts into published_, together with the
 * function number. Changes to the preset, whether announced through update() or made by loading,
 * must therefore end in publish() to take effect.
 */
#include "midi/logical/PTransformEffect.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FClass.h"
#include "midi/effects/PBuiltinEffects.h"
#include "midi/logical/LogicalPreset.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/controls/UValue.h"

namespace lumetra {

namespace {

PTransformEffect::EditorOpener gOpener = nullptr;
PTransformEffect::EditorCloser gCloser = nullptr;

// The action flag that drops the event.
constexpr int32_t kDropFlag = 2;

} // namespace

PTransformEffect::Live::~Live()
{
    if (preset)
        preset->release();
}

// The live flag must be in the context and in the conditions before publish() copies the preset.
PTransformEffect::PTransformEffect() : preset_(new logicalPreset)
{
    // The preset's actions work on live events.
    preset_->context.liveInput = 1;
    preset_->refreshContext();
    preset_->addDependent(this);
    PMidiEvent::reserveBlocks(PMidiEvent::kPoolReserveCapacity);
    publish();
}

PTransformEffect::~PTransformEffect()
{
    closeEditors();
    // Once the effect is no dependent of the preset, change notices can't publish a new copy after
    // the null below.
    preset_->removeDependent(this);
    published_.publish(nullptr);
    preset_->closeEditors();
    preset_->release();
}

void PTransformEffect::setEditorHooks(EditorOpener opener, EditorCloser closer)
{
    gOpener = opener;
    gCloser = closer;
}

// A preset that is busy, unbalanced or can't be copied publishes null, and processEvent then
// answers false without evaluating anything.
void PTransformEffect::publish()
{
    Live* made = nullptr;
    if (!preset_->busy && preset_->balanced) {
        if (logicalPreset* copy = leLiveCopy(*preset_)) {
            made = new Live;
            made->preset = copy;
            made->function = preset_->function->getValue();
        }
    }
    published_.publish(made);
}

bool PTransformEffect::runMatch(const Live& live, PMidiEvent& event)
{
    PMidiEvent* changed = copyForChange(event);
    // The pool's reserve is empty: the event passes as it came, as with the other effects.
    if (!changed)
        return passOn(&event);
    // Function 2 sends the untouched original ahead of the changed copy.
    if (live.function == 2)
        passOn(&event);
    leEventRef ref;
    ref.liveEvent = changed;
    if ((live.preset->runActions(ref) & kDropFlag) != 0) {
        changed->release();
        return false;
    }
    sendOwn(*this, changed);
    return true;
}

bool PTransformEffect::processEvent(PEvent* event)
{
    if (const PEffectIntake intake = takeIn(*this, event); intake != PEffectIntake::kOwn)
        return intake == PEffectIntake::kAutomation;
    if (event->hasFlag(kPassOverFlag)) {
        passOn(event);
        return true;
    }
    // The reader lives until the function returns, so it spans both the evaluation and runMatch,
    // which use the copy it hands out.
    const LeLivePublication<Live>::Reader reader(published_);
    const Live* live = reader.get();
    if (!live)
        return false;
    auto* midi = dynamic_cast<PMidiEvent*>(event);
    // The conditions read MIDI events; any other event passes.
    if (!midi) {
        passOn(event);
        return true;
    }
    leEventRef ref;
    ref.liveEvent = midi;
    int32_t match = 0;
    leEvaluateConditions(*live->preset, ref, 0, match);
    // An empty condition list leaves match at 0. Unmatched events go on unchanged except under
    // function 3, which lets only changed matches through; function 0 does the reverse and stops
    // the matches.
    if (!match) {
        if (live->function != 3)
            passOn(event);
        return true;
    }
    switch (live->function) {
    case 0: return false;
    case 1:
    case 2:
    case 3: return runMatch(*live, *midi);
    default: passOn(event); return true;
    }
}

UView* PTransformEffect::openEditor(int32_t mode, const char* title)
{
    if (mode == 1 && gOpener)
        gOpener(*this, title);
    return nullptr;
}

bool PTransformEffect::closeEditors()
{
    if (gCloser)
        gCloser(*this);
    preset_->closeEditors();
    return PMidiEffectBase::closeEditors();
}

void PTransformEffect::update(CmObject* sender, int32_t hint)
{
    if (sender == preset_) {
        publish();
        return;
    }
    PMidiEffectBase::update(sender, hint);
}

// The stored form holds no context, so the live flag is set again and distributed to the new
// tokens. normalizeBrackets must come before publish(), which tests `balanced`.
void PTransformEffect::afterRead()
{
    preset_->context.liveInput = 1;
    preset_->distributeContext();
    preset_->normalizeBrackets();
    preset_->updateKindHint();
    publish();
}

// The base part comes first, and read() relies on that order.
bool PTransformEffect::write(FArchive& archive) { return PMidiEffectBase::write(archive) && preset_->write(archive); }

bool PTransformEffect::read(FArchive& archive)
{
    if (!PMidiEffectBase::read(archive))
        return false;
    preset_->closeEditors();
    const bool ok = preset_->read(archive);
    // Runs after a failed read too, because the lists may already be partly replaced and the
    // published copy has to follow them.
    afterRead();
    return ok;
}

bool PTransformEffect::saveAttributes(FAttributes& attributes)
{
    return PMidiEffectBase::saveAttributes(attributes) && attributes.storeMember(kPresetMember, preset_);
}

bool PTransformEffect::loadAttributes(FAttributes& attributes)
{
    if (!PMidiEffectBase::loadAttributes(attributes))
        return false;
    const bool ok = attributes.restoreMember(kPresetMember, preset_);
    afterRead();
    return ok;
}

void PTransformEffect::install()
{
    registerClass<PTransformEffect>(PMidiEffectBase::classRecord(), &createDefaultInstance<PTransformEffect>);
    PMidiEffectBase::offerByClass(kMenuName, typeNames.name);
}

} // namespace lumetra
