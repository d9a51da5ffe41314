// The studio's coordination of solo and mute over every registered switch.
#include "devices/core/PStudio.h"

namespace lumetra {

namespace {

// Not owned. While it is null the modifiers read as 0, so setSolo never takes its exclusive path.
PModifierSource* gModifiers = nullptr;
// Guards the exclusive step against being entered again from an owner's reaction.
int32_t gExclusiveDepth = 0;

} // namespace

void PModifierSource::set(PModifierSource* source) { gModifiers = source; }
PModifierSource* PModifierSource::get() { return gModifiers; }
uint32_t PModifierSource::current() { return gModifiers ? gModifiers->getModifiers() : 0; }
uint32_t PModifierSource::last() { return gModifiers ? gModifiers->getLastModifiers() : 0; }

int32_t PStudio::addSoloMuteSwitch(SoloMuteSwitch* item)
{
    if (!item)
        return 0;
    switches_.append(item);
    // While a project loads, the stored flags stay as they are: no solo is counted and no owner is
    // called.
    if (projectLoading_)
        return 1;
    // setSolo returns at once for a switch that is already soloed, so the flag is cleared first to
    // have the solo counted and passed on.
    if (item->isSolo()) {
        item->setSolo(false);
        setSolo(item, true);
    } else if (item->isMute()) {
        item->setMute(false);
        setMute(item, true);
    } else if (isSoloActive()) {
        // This implied mute is not recorded with saveMute, so it does not count as the user's when
        // the solo ends.
        item->setMute(item->applyMute(true));
    }
    return 1;
}

void PStudio::removeSoloMuteSwitch(SoloMuteSwitch* item)
{
    if (!item || !switches_.contains(item))
        return;
    if (item->isSolo()) {
        // Unsoloing while the switch is still listed lowers the count and updates the others. The
        // bare flag is then put back, so that adding the switch again solos it again.
        setSolo(item, false);
        item->setSolo(true);
    }
    switches_.remove(item);
}

void PStudio::forgetSoloMuteSwitch(SoloMuteSwitch* item)
{
    // Appending does not refuse duplicates, so every occurrence has to go, or a dead pointer would
    // stay in the list.
    while (switches_.remove(item)) {
    }
    if (currentSwitch_ == item)
        currentSwitch_ = nullptr;
}

int32_t PStudio::setSolo(SoloMuteSwitch* item, bool on)
{
    if (!item || (item->isSolo() != 0) == on)
        return 1;
    if (on)
        currentSwitch_ = item;
    // Mutes are saved only before the first solo, since updateSoloMute then overwrites them with
    // implied ones. With B muted by the user, soloing A and then C saves once, and ending both
    // solos leaves only B muted.
    if (on && soloCount_ == 0)
        for (int32_t i = 0; i < switches_.getCount(); ++i)
            switches_.at(i)->saveMute();
    if (on && (PModifierSource::last() & kCommandKey) && gExclusiveDepth == 0) {
        ++gExclusiveDepth;
        for (int32_t i = 0; i < switches_.getCount(); ++i)
            if (SoloMuteSwitch* other = switches_.at(i); other != item)
                setSoloLinked(other, false);
        soloCount_ = 0;
        --gExclusiveDepth;
    }
    setSoloLinked(item, on);
    updateSoloMute();
    currentSwitch_ = nullptr;
    return 1;
}

int32_t PStudio::setSoloLinked(SoloMuteSwitch* item, bool on)
{
    if (!item || (item->isSolo() != 0) == on)
        return 1;
    soloSwitch(item, on);
    item->soloFollowers(on);
    return 1;
}

int32_t PStudio::soloSwitch(SoloMuteSwitch* item, bool on)
{
    if (!item || (item->isSolo() != 0) == on)
        return 1;
    // A switch the user had muted before the solo began does not follow a solo that
    // spreads to it from outside its group.
    if (currentSwitch_ && currentSwitch_ != item && !currentSwitch_->isInGroup(item) && item->isMuteSaved())
        return 1;
    // The flag is stored before the walks below, because soloGroup tells by it which members are
    // done. With A and B grouped, soloing A counts 1, B counts 2, and B's walk skips A.
    item->setSolo(item->applySolo(on));
    if (on)
        ++soloCount_;
    else if (soloCount_ > 0)
        --soloCount_;
    item->soloGroup(on);
    item->soloLeader(on);
    return 1;
}

int32_t PStudio::updateSoloMute()
{
    if (isSoloActive()) {
        for (int32_t i = 0; i < switches_.getCount(); ++i) {
            SoloMuteSwitch* item = switches_.at(i);
            // Under a solo the two flags must be opposites: equal ones mean a soloed switch still
            // muted or an unsoloed one still sounding. Switches already right cost their owner no
            // call.
            if (!item->isSoloDefeat() && item->isSolo() == item->isMute())
                item->setMute(item->applyMute(!item->isSolo()));
        }
    } else {
        for (int32_t i = 0; i < switches_.getCount(); ++i) {
            SoloMuteSwitch* item = switches_.at(i);
            if (item->isSoloDefeat())
                continue;
            item->restoreMute();
            item->setSolo(item->applySolo(false));
        }
    }
    updateSoloLamp();
    updateMuteLamp();
    return 1;
}

void PStudio::applyUserMute(SoloMuteSwitch* item, bool on)
{
    item->setMute(item->applyMute(on));
    // Saved after applyMute, so the value restoreMute later goes back to is the owner's answer,
    // not the request.
    item->saveMute();
    item->muteGroup(on);
    item->muteFollowers(on);
}

int32_t PStudio::setMute(SoloMuteSwitch* item, bool on)
{
    if (!item)
        return 1;
    // While a solo runs it decides the mutes, so muting unsolos the switch and unmuting adds it to
    // the solo.
    if (isSoloActive())
        setSolo(item, !on);
    else
        applyUserMute(item, on);
    updateSoloLamp();
    updateMuteLamp();
    return 1;
}

int32_t PStudio::setSoloDefeat(SoloMuteSwitch* item, bool on)
{
    if (!item)
        return 1;
    if (on) {
        if (item->isSolo())
            setSolo(item, false);
        item->setSoloDefeat(true);
        if (const SwitchList* group = item->getGroup())
            for (int32_t i = 0; i < group->getCount(); ++i)
                group->at(i)->setSoloDefeat(true);
        item->setMute(item->applyMute(false));
        updateMuteLamp();
        return 1;
    }
    item->setSoloDefeat(false);
    if (const SwitchList* group = item->getGroup())
        for (int32_t i = 0; i < group->getCount(); ++i)
            group->at(i)->setSoloDefeat(false);
    // Back under the solo: the implied mute applies again. The solo count stays, since the
    // defeated switch was never counted; unsoloing it would end another switch's solo.
    if (isSoloActive())
        updateSoloMute();
    return 1;
}

int32_t PStudio::reapplySoloMute()
{
    // Both lists are filled before anything changes, since setSolo and setMute alter flags
    // throughout switches_. Each pointer is checked with contains before use, because an owner's
    // reaction may unregister a switch.
    std::vector<SoloMuteSwitch*> soloed;
    std::vector<SoloMuteSwitch*> muted;
    for (int32_t i = 0; i < switches_.getCount(); ++i) {
        SoloMuteSwitch* item = switches_.at(i);
        if (item->isSolo())
            soloed.push_back(item);
        else if (item->isMute())
            muted.push_back(item);
    }
    if (soloed.empty()) {
        for (SoloMuteSwitch* item : muted)
            if (switches_.contains(item)) {
                item->setMute(false);
                setMute(item, true);
            }
    } else {
        for (SoloMuteSwitch* item : soloed)
            if (switches_.contains(item)) {
                item->setSolo(false);
                setSolo(item, true);
            }
    }
    return 1;
}

void PStudio::updateSoloLamp()
{
    soloLamp_.setValue(isSoloActive() ? 1 : 0);
    soloLamp_.setOwner(this, kSoloLampTag);
}

void PStudio::updateMuteLamp()
{
    bool any = false;
    for (int32_t i = 0; i < switches_.getCount() && !any; ++i)
        any = switches_.at(i)->isMute() != 0;
    muteLamp_.setValue(any ? 1 : 0);
    muteLamp_.setOwner(this, kMuteLampTag);
}

void PStudio::soloLampClicked()
{
    for (int32_t i = 0; i < switches_.getCount(); ++i) {
        SoloMuteSwitch* item = switches_.at(i);
        if (!item->isSolo())
            continue;
        // Going through soloSwitch and not setSolo lets the mutes and lamps be worked out after
        // the walk instead of after each switch.
        soloSwitch(item, false);
        item->soloFollowers(false);
    }
    updateSoloMute();
    soloCount_ = 0;
    updateSoloLamp();
    updateMuteLamp();
}

void PStudio::muteLampClicked()
{
    // Under a solo the click clears no mutes and only refreshes the lamps.
    if (!isSoloActive())
        for (int32_t i = 0; i < switches_.getCount(); ++i) {
            applyUserMute(switches_.at(i), false);
            updateSoloLamp();
            updateMuteLamp();
        }
    updateSoloLamp();
    updateMuteLamp();
}

} // namespace lumetra
