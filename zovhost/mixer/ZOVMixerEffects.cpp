// The mixer's effect slots: installing and emptying a slot, switching its effect, the type
// menus and the master insert rules of enable, solo and bypass.

#include "zovhost/mixer/ZOVMixerDevice.h"

#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslatedString.h"
#include "platform/dialogs/Alerts.h"
#include "ui/windows/UAlert.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVFXDevice.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"

#include <cstdio>
#include <string>

namespace lumetra {

namespace {

UTranslatedString tFailed{"Sorry, but the plug-in failed to install."};
UTranslatedString tNeedStereo{"Sorry, a stereo effect is required here."};
UTranslatedString tNeedMono{"Sorry, a mono effect is required here."};
UTranslatedString tNotInstalled{"The effect could not be installed."};
UTranslatedString tNeedInstrument{"Sorry, an instrument is required here."};
UTranslatedString tNeedEffect{"Sorry, an instrument cannot be used as an insert effect."};
UTranslatedString tMemory{"Not enough memory."};
// The two %s take the plug-in name and then the channel name, so a translation has to keep both,
// in that order.
UTranslatedString tMonoInStereo{"You will use the mono plug-in \"%s\" with the stereo channel \"%s\" !"};
UTranslatedString tDiscard{"Discard all changes to %s?"};
UTranslatedString tDiscardButton{"Discard"};
UTranslatedString tKeepButton{"Keep"};

constexpr const char* kWarningKey = "Mono2StereoWarningDisplay";
// Settings section names are data made of plug-in and channel names: bounded, never a path.
constexpr size_t kSectionNameLimit = 255;

constexpr int32_t kEditorOpenTag = 4101;

// Picks the alert text for a result of setEffect, or nullptr when there is nothing to tell the
// user. Zero counts as a failure just as the negative results do.
const char* installFailureText(int32_t result, int32_t kind)
{
    if (result == 0)
        return tFailed.getText();
    // Result -1 is worded by slot kind: kind 1 asks for a stereo effect, kind 0 for a mono one,
    // and any other kind gets the general text.
    if (result == -1)
        return kind == 1 ? tNeedStereo.getText() : kind == 0 ? tNeedMono.getText() : tNotInstalled.getText();
    if (result == AFxManager::kNeedsInstrument)
        return tNeedInstrument.getText();
    if (result == AFxManager::kNeedsEffect)
        return tNeedEffect.getText();
    // This range test comes after the two named codes, so that neither of them can be reported as
    // a lack of memory.
    if (result < -1)
        return tMemory.getText();
    return nullptr;
}

// The menu position of what a slot holds: its plug-in's list index + 1, 0 when empty.
int32_t menuPositionOf(const ANEffect* effect) { return effect ? effect->listIndex + 1 : 0; }

} // namespace

// Insert slots get nullptr here, as does a slot number out of range: an insert's menu lives in its
// channel strip, and installEffect sets it there. Callers have to test the result before using it.
ZOVEffectTypeValue* ZOVMixerDevice::typeMenu(int32_t kind, int32_t slot)
{
    if (kind == ZOVEffectTypeValue::kSendSlot && slot >= 0 && slot < kSendSlots)
        return &sendTypes_[size_t(slot)];
    if (kind == ZOVEffectTypeValue::kMasterSlot && slot >= 0 && slot < kMasterSlots)
        return &masterTypes_[size_t(slot)];
    if (kind == ZOVEffectTypeValue::kInstrumentSlot && slot >= 0 && slot < kInstrumentSlots)
        return &instrumentTypes_[size_t(slot)];
    return nullptr;
}

// Warns once for each pair of plug-in and channel names. The pair forms the name of a settings
// section, and a flag in that section remembers that the note was shown.
void ZOVMixerDevice::warnMonoInStereo(ANEffect* effect, ZOVChannel& channel)
{
    // Anything but exactly two inputs counts as mono here, so a plug-in reporting 0 or 4 inputs
    // goes on to the warning as well.
    if (!effect || effect->getNumInputs() == 2)
        return;
    std::string section = effect->getPluginName();
    section += channel.getName().text();
    // Names that agree in their first 255 bytes share a section after this cut, and so share one
    // warning.
    if (section.size() > kSectionNameLimit)
        section.resize(kSectionNameLimit);
    FDefaults* settings = FDefaultPool::getSection(section.c_str(), 0, true);
    // Starts at 0 so that a missing section or a missing key reads as not shown yet. Without a
    // section nothing can be remembered, and the note appears each time.
    int32_t shown = 0;
    if (settings)
        settings->lookupInt(kWarningKey, shown);
    if (shown != 0)
        return;
    char text[1024];
    std::snprintf(text, sizeof text, tMonoInStereo.getText(), effect->getPluginName(), channel.getName().text());
    showNoteAlert(text);
    if (settings)
        settings->setInt(kWarningKey, 1);
}

// Puts plug-in listIndex into a slot, or empties the slot when listIndex is -1, then brings menus,
// windows and strips in line with the outcome. A result above 0 is success. Callers in this file
// pass channel -1 for slots that belong to the mixer and not to a strip.
int32_t ZOVMixerDevice::installEffect(int32_t kind, int32_t channel, int32_t slot, int32_t listIndex)
{
    // A new choice (or a read, which empties the slots first) replaces the state kept of a
    // plug-in that is not installed.
    if (const int32_t held = heldIndex(kind, slot); held >= 0)
        heldRecords_[size_t(held)].clear();
    AFxManager* manager = AFxManager::get();
    // The old effect leaves the effect device before setEffect runs, because its pointer may no
    // longer be usable once the slot has been refilled.
    if (manager)
        if (ANEffect* old = manager->getEffect(kind, channel, slot); old && ZOVFXDevice::get())
            ZOVFXDevice::get()->removeEffect(old);
    // Without a manager no slot holds anything, so emptying one is done, not a failure.
    const int32_t result = manager ? manager->setEffect(kind, channel, slot, listIndex) : listIndex == -1 ? 1 : 0;
    // With no manager, asking for list index 3 gives result 0 and so shows the general failure
    // text, while emptying gives 1 and stays silent.
    if (const char* text = installFailureText(result, kind))
        showNoteAlert(text);
    // The slot is asked again instead of trusting the request: after a failed install it may be
    // empty or still hold an effect, and that effect has to be registered again after the removal
    // above.
    ANEffect* now = manager ? manager->getEffect(kind, channel, slot) : nullptr;
    if (now && ZOVFXDevice::get())
        ZOVFXDevice::get()->addEffect(now);
    if (kind == ZOVEffectTypeValue::kMasterSlot) {
        updateWindows("ZOVMFXWindow");
        // The menu follows what the slot holds, not what was asked for. An effect with list index
        // 4 shows as 5, and an empty slot as 0.
        if (ZOVEffectTypeValue* menu = typeMenu(kind, slot))
            menu->setValue(menuPositionOf(now));
    } else if (kind == ZOVEffectTypeValue::kSendSlot) {
        if (ZOVEffectTypeValue* menu = typeMenu(kind, slot))
            menu->setValue(menuPositionOf(now));
        updateWindows("ZOVFXWindow");
        if (slot >= 0 && slot < kSendSlots) {
            sendOutputs_[size_t(slot)].changed(1);
            // Strips are told about the send slot too, since they have sends of their own that
            // refer to it. A channel that is not a ZOVChannel is skipped by the cast.
            for (int32_t i = 0; i < PMixerDevice::getChannelCount(); ++i)
                if (auto* strip = dynamic_cast<ZOVChannel*>(getChannel(i)))
                    strip->sendBusChanged(slot);
        }
    } else if (kind == ZOVEffectTypeValue::kInstrumentSlot) {
        if (ZOVEffectTypeValue* menu = typeMenu(kind, slot))
            menu->setValue(menuPositionOf(now));
        updateWindows("ZOVSynFXWindow");
    } else if (kind == ZOVEffectTypeValue::kInsertSlot) {
        if (ZOVChannel* strip = getChannelByEngineIndex(channel)) {
            // The warning is only for a real install into a stereo strip; emptying a slot or a
            // failed install never raises it.
            if (result > 0 && listIndex != -1 && strip->isStereo())
                warnMonoInStereo(manager ? manager->getInsertEffect(channel, slot) : nullptr, *strip);
            if (slot >= 0 && slot < ZOVChannel::kInsertSlots)
                strip->inserts_[size_t(slot)].typeValue_.setValue(listIndex + 1);
            // The strip has one switch for all its inserts, and it reads on as soon as one of them
            // is active. With inserts off, on, off it becomes 1; with no manager it becomes 0.
            if (UValue* active = strip->queryParameterKind5(ZOVChannel::kTagInsertActive)) {
                bool on = false;
                for (int32_t s = 0; s < ZOVChannel::kInsertSlots && manager; ++s)
                    if (ANEffect* insert = manager->getInsertEffect(channel, s))
                        on = on || insert->isActive();
                active->setValue(on ? 1 : 0);
            }
        }
    }
    updateEffectWindowSwitches();
    markChanged();
    return result;
}

// An empty slot is left alone and does not mark the document changed, so callers may pass a slot
// without checking it first.
void ZOVMixerDevice::setEffectActive(int32_t kind, int32_t channel, int32_t slot, bool on)
{
    AFxManager* manager = AFxManager::get();
    ANEffect* effect = manager ? manager->getEffect(kind, channel, slot) : nullptr;
    if (!effect)
        return;
    markChanged();
    effect->setActive(on);
    updateEffectWindowSwitches();
}

// Reads the on state of the send and master effects back from the manager, so it has to run after
// a change and not before. Without a manager both switches keep their values.
void ZOVMixerDevice::updateEffectWindowSwitches()
{
    AFxManager* manager = AFxManager::get();
    if (!manager)
        return;
    fxWindow_.setValue(manager->isActive(ZOVEffectTypeValue::kSendSlot, -1) ? 1 : 0);
    mfxWindow_.setValue(manager->isActive(ZOVEffectTypeValue::kMasterSlot, -1) ? 1 : 0);
}

// Handles a choice in a send, master or instrument menu. The menu already shows the new choice
// when this runs, so each way out that keeps the old effect has to put the menu back.
void ZOVMixerDevice::typeMenuChanged(ZOVEffectTypeValue& menu, int32_t kind, int32_t slot)
{
    // Nothing is installed while the menu is still being edited.
    if (menu.isEditing())
        return;
    AFxManager* manager = AFxManager::get();
    ANEffect* held = manager ? manager->getEffect(kind, -1, slot) : nullptr;
    // Replacing the effect loses its edited settings, so the user is asked first, but only when
    // the effect is marked as modified.
    if (held && held->modified) {
        char text[1024];
        std::snprintf(text, sizeof text, tDiscard.getText(), held->getPluginName());
        dialogs::AlertRequest request;
        request.kind = dialogs::AlertKind::caution;
        request.message = text;
        request.buttons = {tDiscardButton.getText(), tKeepButton.getText()};
        // Buttons count from 1 in the order given above, so 2 is Keep. Any other answer goes on to
        // replace the effect.
        if (dialogs::alertBackend().run(request).button == 2) {
            menu.setValue(menuPositionOf(held));
            return;
        }
    }
    // Menu position 0 becomes list index -1, which empties the slot; position 5 becomes index 4.
    const int32_t result = installEffect(kind, -1, slot, menu.getValue() - 1);
    // The alert was already shown and the menu already set inside installEffect, so nothing is
    // left to do.
    if (result < 0)
        return;
    ANEffect* now = manager ? manager->getEffect(kind, -1, slot) : nullptr;
    if (result == 0) {
        if (now)
            menu.setValue(menuPositionOf(now));
        return;
    }
    // A newly chosen effect starts on; a send or master effect also opens its editor.
    setEffectActive(kind, -1, slot, true);
    // After the slot was emptied there is no effect here, and setEffectActive has likewise done
    // nothing.
    if (now && (kind == ZOVEffectTypeValue::kSendSlot || kind == ZOVEffectTypeValue::kMasterSlot))
        if (UValue* editor = now->getValueForTag(kEditorOpenTag))
            editor->changeValue(1);
    syncMonitorStates();
}

void ZOVMixerDevice::switchMasterEffect(int32_t slot, bool on)
{
    setEffectActive(ZOVEffectTypeValue::kMasterSlot, -1, slot, on);
}

// Applies an enable switch of a master slot under the solo rules. Outside a solo it just switches
// the effect. During a solo, enabling the silent slot moves the solo there, and disabling the
// soloed slot ends the solo.
void ZOVMixerDevice::insertEnableChanged(int32_t i, bool on)
{
    AFxManager* manager = AFxManager::get();
    // An empty slot cannot be enabled, so the switch falls back to 0.
    if (!manager || !manager->getMasterEffect(i)) {
        insertEnables_[size_t(i)].setValue(0);
        return;
    }
    if (insertSoloActive_ == 0) {
        switchMasterEffect(i, on);
        if (on)
            insertsBypass_.setValue(0);
        return;
    }
    insertsBypass_.setValue(0);
    // Finding the other slot as 1 - i holds for two slots only: 0 gives 1 and 1 gives 0.
    const int32_t j = 1 - i;
    if (!on) {
        // The slot that is not soloed is already switched off during a solo, so turning it off
        // changes nothing.
        if (insertSolos_[size_t(i)].getValue() == 0)
            return;
        // The solo ends: the other slot gets its saved enable back.
        insertSoloActive_ = 0;
        insertSolos_[0].setValue(0);
        insertSolos_[1].setValue(0);
        insertEnables_[size_t(j)].setValue(savedInsertEnables_[size_t(j)]);
        switchMasterEffect(j, savedInsertEnables_[size_t(j)] != 0);
        switchMasterEffect(i, false);
        return;
    }
    // Slot i becomes the soloed one.
    insertEnables_[size_t(j)].setValue(0);
    switchMasterEffect(j, false);
    insertSolos_[size_t(j)].setValue(0);
    insertSolos_[size_t(i)].setValue(1);
    switchMasterEffect(i, true);
}

// Solos one master slot by silencing the other. The enables from before the solo are kept in
// savedInsertEnables_ and come back when it ends.
void ZOVMixerDevice::insertSoloChanged(int32_t i, bool on)
{
    AFxManager* manager = AFxManager::get();
    if (on && manager && !manager->getMasterEffect(i)) {
        insertSolos_[size_t(i)].setValue(0);
        return;
    }
    if (!on) {
        insertSoloActive_ = 0;
        for (int32_t j = 0; j < kMasterSlots; ++j) {
            insertEnables_[size_t(j)].setValue(savedInsertEnables_[size_t(j)]);
            switchMasterEffect(j, savedInsertEnables_[size_t(j)] != 0);
        }
        return;
    }
    insertsBypass_.setValue(0);
    // Saved only when a solo begins. With enables 1 and 1, soloing slot 0 saves 1, 1 and leaves 1,
    // 0. Moving the solo to slot 1 gives 0, 1 but must not save that, so that ending it restores
    // 1, 1.
    if (insertSoloActive_ == 0)
        for (int32_t j = 0; j < kMasterSlots; ++j)
            savedInsertEnables_[size_t(j)] = insertEnables_[size_t(j)].getValue() != 0 ? 1 : 0;
    insertSoloActive_ = 1;
    const int32_t j = 1 - i;
    insertEnables_[size_t(j)].setValue(0);
    switchMasterEffect(j, false);
    insertSolos_[size_t(j)].setValue(0);
    insertEnables_[size_t(i)].setValue(1);
    switchMasterEffect(i, true);
}

// Bypass drives the enables with changeValue, so that insertEnableChanged switches the effects.
// The solo flag has to be 0 before that, or the enables would be handled by the solo rules.
void ZOVMixerDevice::insertsBypassChanged(bool on)
{
    insertSolos_[0].setValue(0);
    insertSolos_[1].setValue(0);
    if (!on) {
        insertSoloActive_ = 0;
        for (int32_t j = 0; j < kMasterSlots; ++j)
            insertEnables_[size_t(j)].changeValue(savedInsertEnables_[size_t(j)]);
        return;
    }
    // During a solo the enables show the solo and not the user's setting, so the values saved at
    // its start are kept.
    if (insertSoloActive_ == 0)
        for (int32_t j = 0; j < kMasterSlots; ++j)
            savedInsertEnables_[size_t(j)] = insertEnables_[size_t(j)].getValue() != 0 ? 1 : 0;
    insertSoloActive_ = 0;
    // The enable rule clears the bypass when an enable goes on; none does here.
    for (int32_t j = 0; j < kMasterSlots; ++j)
        insertEnables_[size_t(j)].changeValue(0);
    insertsBypass_.setValue(1);
}

// Routes a changed value by its tag. Each run of tags is tried in turn, and an index of 0 or more
// means the tag belongs to that run. True is returned for enables, solos and bypass; the type
// menus and unknown tags return false.
bool ZOVMixerDevice::effectValueChanged(UValue& value)
{
    const int32_t tag = value.getTag();
    const bool on = value.getValue() != 0;
    int32_t i = -1;
    if ((i = tagIndexIn(tag, kTagSendType0, kSendSlots)) >= 0) {
        typeMenuChanged(sendTypes_[size_t(i)], ZOVEffectTypeValue::kSendSlot, i);
        return false; // the menu change runs the monitor refresh itself where it applies
    }
    if ((i = tagIndexIn(tag, kTagMasterType0, kMasterSlots)) >= 0) {
        typeMenuChanged(masterTypes_[size_t(i)], ZOVEffectTypeValue::kMasterSlot, i);
        return false;
    }
    if ((i = tagIndexIn(tag, kTagInstrumentType0, kInstrumentSlots)) >= 0) {
        typeMenuChanged(instrumentTypes_[size_t(i)], ZOVEffectTypeValue::kInstrumentSlot, i);
        return false;
    }
    if ((i = tagIndexIn(tag, kTagSendEnable0, kSendSlots)) >= 0)
        setEffectActive(ZOVEffectTypeValue::kSendSlot, -1, i, on);
    else if ((i = tagIndexIn(tag, kTagInsertEnable0, kMasterSlots)) >= 0)
        insertEnableChanged(i, on);
    else if ((i = tagIndexIn(tag, kTagInsertSolo0, kMasterSlots)) >= 0)
        insertSoloChanged(i, on);
    else if (tag == kTagInsertsBypass)
        insertsBypassChanged(on);
    else
        return false;
    return true;
}

} // namespace lumetra
