/*
 * Keeps one list with two kinds of entry: registrations, which give an operator an external bus,
 * and channel links, which tie a mixer channel to its own instance of a registered operator.
 * linkChannel needs the registration first; it creates the instance, places it in the container,
 * gets it a channel bus and copies the operator's output connections to it. Unregistering an
 * operator takes down its channel links before the operator itself, and clear does this for every
 * registration. The lookups walk the list from the front, so the oldest match wins. Removal
 * changes the list, which is why those loops start again after each entry.
 */
#include "devices/audio/AOpXYZ.h"

#include "devices/audio/AEngineInterface.h"
#include "devices/audio/AHostBussesInterface.h"
#include "devices/audio/ANode.h"
#include "devices/audio/AOperator.h"
#include "devices/audio/AOperatorContainer.h"
#include "ui/windows/UWindowContent.h"

#include <algorithm>

namespace lumetra {

AOpXYZ::~AOpXYZ() { clear(); }

AOpXYZ& AOpXYZ::instance() {
    static AOpXYZ registry;
    return registry;
}

// Hands back the previous container without retaining or releasing either one; existing entries
// are not moved.
AOperatorContainer* AOpXYZ::setContainer(AOperatorContainer* container) {
    AOperatorContainer* old = container_;
    container_ = container;
    return old;
}

void AOpXYZ::append(Entry* entry) {
    Entry** link = &head_;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = entry;
}

void AOpXYZ::unlink(Entry* entry) {
    for (Entry** link = &head_; *link != nullptr; link = &(*link)->next)
        if (*link == entry) {
            *link = entry->next;
            // The entry itself stays alive: the callers still read it and delete it afterwards.
            entry->next = nullptr;
            return;
        }
}

AOpXYZ::Entry* AOpXYZ::findRegistration(AOperator* op) const {
    for (Entry* e = head_; e != nullptr; e = e->next)
        if (e->kind == kRegistration && e->op == op)
            return e;
    return nullptr;
}

AOperator* AOpXYZ::findRegisteredOfClass(const char* className) const {
    if (className == nullptr)
        return nullptr;
    for (Entry* e = head_; e != nullptr; e = e->next)
        if (e->kind == kRegistration && e->op != nullptr && e->op->isA(className))
            return e->op;
    return nullptr;
}

int32_t AOpXYZ::getOperatorBus(AOperator* op) const {
    Entry* e = findRegistration(op);
    return e != nullptr ? e->operatorBus : -1;
}

bool AOpXYZ::registerOperator(AOperator* op) {
    if (op == nullptr || !op->isInstancing() || !op->isRegistrable())
        return false;
    auto* entry = new Entry;
    entry->kind = kRegistration;
    entry->op = op;
    // Matched by the release at the end of unregisterOperator.
    op->retain();
    entry->busIndex = registeredCount_;
    append(entry);
    op->setProcessedExternally(true);
    if (AHostBussesInterface* busses = AHostBussesInterface::instance())
        entry->operatorBus = busses->addExternalBus(op->getName().text(), kExternalBusKind, entry->busIndex);
    // Any failure becomes -1, and removal later tests for a bus of 0 or more. The registration
    // stands even without a bus.
    if (entry->operatorBus < 0)
        entry->operatorBus = -1;
    ++registeredCount_;
    return true;
}

bool AOpXYZ::unregisterOperator(AOperator* op) {
    Entry* entry = findRegistration(op);
    if (entry == nullptr)
        return false;
    // Unlinking changes the list: start the walk again after each channel.
    for (bool again = true; again;) {
        again = false;
        for (Entry* e = head_; e != nullptr; e = e->next)
            if (e->kind == kChannelLink && e->linkedOperator == op) {
                // This deletes the entry, so the walk cannot go on from it. It also relies on
                // links having a channel, as both functions that create them ensure: for a null
                // channel nothing would be removed and the loop would not end.
                unlinkChannel(e->channel);
                again = true;
                break;
            }
    }
    // From here on findRegistration no longer finds the operator, so a nested unregister during
    // the steps below returns false.
    unlink(entry);
    op->disconnectAll();
    AHostBussesInterface* busses = AHostBussesInterface::instance();
    if (busses != nullptr && entry->operatorBus >= 0)
        busses->removeExternalBus(entry->operatorBus);
    if (container_ != nullptr)
        container_->removeOperator(op);
    // Comes last because the steps above still use the operator, and this may be the final
    // reference.
    op->release();
    delete entry;
    --registeredCount_;
    return true;
}

bool AOpXYZ::addChannelLink(AMixerChannel* channel, AOperator* linked, AOperator* instance, int32_t channelBus,
                            bool stereo) {
    // Records a link for an instance and bus that already exist: nothing is created, connected or
    // retained here. The operator must be registered, since its unregistration is what finds and
    // removes the link.
    if (channel == nullptr || instance == nullptr || findRegistration(linked) == nullptr)
        return false;
    auto* entry = new Entry;
    entry->kind = kChannelLink;
    entry->linkedOperator = linked;
    entry->op = instance;
    entry->channel = channel;
    entry->channelBus = channelBus;
    entry->stereo = stereo ? 1 : 0;
    append(entry);
    return true;
}

AOperator* AOpXYZ::linkChannel(AMixerChannel* channel, AOperator* linked, bool stereo) {
    Entry* registration = findRegistration(linked);
    if (channel == nullptr || registration == nullptr)
        return nullptr;
    // A channel linked here keeps one instance at most, so an earlier link goes first, even one to
    // the same operator. It stays gone if a later step fails. `registration` remains usable
    // because unlinkChannel deletes channel links only.
    unlinkChannel(channel);
    AOperator* instance = linked->createInstance();
    if (instance == nullptr)
        return nullptr;
    // Registered in turn, the instance would take a bus of its own and leave the chain; its
    // inputs take the channel's signal from the channel bus, not from other operators.
    instance->setRegistrable(false);
    instance->setFedExternally(true);
    if (container_ != nullptr) {
        if (container_->addOperator(instance, nullptr) != instance) {
            // The container did not take the instance, so it goes back to the operator that
            // created it.
            linked->releaseInstance(instance);
            return nullptr;
        }
        instance->release(); // the container's reference is the one that stays
    }
    auto* entry = new Entry;
    entry->kind = kChannelLink;
    entry->linkedOperator = linked;
    entry->op = instance;
    entry->channel = channel;
    entry->stereo = stereo ? 1 : 0;
    // Unlinking resets the engine's output pairs only for a link marked as routed, and this one
    // starts unmarked.
    entry->routed = 0;
    // The bus is given the index of the linked operator's registration, which ties the channel to
    // that operator's bus.
    if (AHostBussesInterface* busses = AHostBussesInterface::instance())
        entry->channelBus = busses->addExternalBus(channel->getChannelName(), kChannelBusKind, registration->busIndex);
    if (entry->channelBus < 0)
        entry->channelBus = -1;
    append(entry);
    // The outputs are connected before the instance becomes active, and the chain is ordered once
    // both are done.
    mirrorInto(instance, linked);
    instance->setActive(true);
    if (container_ != nullptr)
        container_->orderChain();
    return instance;
}

// Gives up the one reference a link stands for. With a container that is the container's;
// otherwise it is the one from creation, returned through the template or, without a template,
// released directly.
void AOpXYZ::removeFromContainer(AOperator* instance) {
    if (container_ != nullptr)
        container_->removeOperator(instance);
    else if (AOperator* owner = instance->getTemplate())
        owner->releaseInstance(instance);
    else
        instance->release();
}

void AOpXYZ::unlinkChannel(AMixerChannel* channel) {
    if (channel == nullptr)
        return;
    for (bool again = true; again;) {
        again = false;
        for (Entry* e = head_; e != nullptr; e = e->next) {
            if (e->kind != kChannelLink || e->channel != channel)
                continue;
            // Taken off the list before anything is closed or removed, so that a lookup made
            // during those steps no longer finds the link.
            unlink(e);
            // The editor shows this channel, which may be going away with the link.
            if (UWindowContent* editor = UWindowContent::contentOf(e->op->getEditor()))
                editor->closeWindow();
            e->op->setActive(false);
            if (e->routed != 0) {
                AEngineInterface* engine = AEngineInterface::instance();
                const int32_t index = channel->getChannelIndex();
                engine->engineSetChannelOutputPair(index, 0);
                // A stereo channel uses two neighbouring engine channels: at index 4, both 4 and 5
                // go back to pair 0.
                if (e->stereo != 0)
                    engine->engineSetChannelOutputPair(index + 1, 0);
            }
            if (AHostBussesInterface* busses = AHostBussesInterface::instance(); busses != nullptr && e->channelBus >= 0)
                busses->removeExternalBus(e->channelBus);
            // The instance may be destroyed by this call, so the editor, activity and routing
            // steps have to come before it.
            removeFromContainer(e->op);
            delete e;
            again = true;
            break;
        }
    }
}

// To be called after the operator's output connections change; each channel instance linked to it
// then follows.
void AOpXYZ::mirrorConnections(AOperator* op) {
    if (op == nullptr)
        return;
    for (Entry* e = head_; e != nullptr; e = e->next)
        if (e->kind == kChannelLink && e->linkedOperator == op)
            mirrorInto(e->op, op);
}

void AOpXYZ::mirrorInto(AOperator* instance, AOperator* op) {
    // Old links go first, so an output the operator no longer connects ends up unconnected on the
    // instance too.
    for (int32_t i = 0; i < instance->getNumOutputs(); ++i)
        if (ANode* node = instance->getOutputNode(i))
            node->disconnectAll();
    // Outputs are paired by index, and those beyond the shorter side stay unconnected.
    const int32_t count = std::min(instance->getNumOutputs(), op->getNumOutputs());
    for (int32_t i = 0; i < count; ++i) {
        ANode* from = instance->getOutputNode(i);
        ANode* source = op->getOutputNode(i);
        if (from == nullptr || source == nullptr)
            continue;
        // An output node has a single target, so index 0 is enough. The target is an input that
        // sums its sources, so instance and operator can both feed it.
        if (PPort* target = source->getConnection(0))
            from->connect(target);
    }
}

AOperator* AOpXYZ::findInstanceForChannel(AMixerChannel* channel) const {
    for (Entry* e = head_; e != nullptr; e = e->next)
        if (e->kind == kChannelLink && e->channel == channel)
            return e->op;
    return nullptr;
}

AMixerChannel* AOpXYZ::findChannelForInstance(const AOperator* instance) const {
    for (Entry* e = head_; e != nullptr; e = e->next)
        if (e->kind == kChannelLink && e->op == instance)
            return e->channel;
    return nullptr;
}

AOperator* AOpXYZ::findOperatorWithEditor(const UView* editor) const {
    // Without this test, null would match an operator that has no editor.
    if (editor == nullptr)
        return nullptr;
    for (Entry* e = head_; e != nullptr; e = e->next)
        if (e->op != nullptr && e->op->getEditor() == editor)
            return e->op;
    return nullptr;
}

bool AOpXYZ::isPlugInHosted(int32_t plugInIndex) const {
    // Keeps operators that carry a negative index from counting as a match.
    if (plugInIndex < 0)
        return false;
    for (Entry* e = head_; e != nullptr; e = e->next)
        if (e->op != nullptr && e->op->getPlugInIndex() == plugInIndex)
            return true;
    return false;
}

AMixerChannel* AOpXYZ::findChannelForPlugIn(int32_t plugInIndex) const {
    if (plugInIndex < 0)
        return nullptr;
    for (Entry* e = head_; e != nullptr; e = e->next) {
        // Looks inside containers: an entry whose operator is not a container is skipped, even if
        // that operator has the index itself.
        auto* container = dynamic_cast<AOperatorContainer*>(e->op);
        if (container == nullptr)
            continue;
        for (AOperator* op = container->getFirstOperator(); op != nullptr; op = op->getListLink())
            if (op->getPlugInIndex() == plugInIndex)
                return e->channel;
    }
    return nullptr;
}

// Deletes the entries alone; no operator is released and no bus removed.
void AOpXYZ::freeEntries() {
    while (Entry* e = head_) {
        head_ = e->next;
        delete e;
    }
}

void AOpXYZ::clear() {
    for (bool again = true; again;) {
        again = false;
        for (Entry* e = head_; e != nullptr; e = e->next)
            if (e->kind == kRegistration) {
                // Removes the operator's channel links as well, which may delete entries further
                // along, so the walk restarts from the head.
                unregisterOperator(e->op);
                again = true;
                break;
            }
    }
    // What can remain here are links without a registration behind them.
    freeEntries();
    registeredCount_ = 0;
}

} // namespace lumetra
