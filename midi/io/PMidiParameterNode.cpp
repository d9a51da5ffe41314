/*
 * Turns parameter changes on a MIDI port node or one of its channel nodes into timed MIDI events.
 * A change arrives by tag, is looked up in the node's parallel lists of entries and tags, becomes
 * a message through the device manager, gets the node's channel and leaves through the port's
 * output socket. A channel node holds no port of its own and asks its parent port node for it. The
 * lists are shared between threads, so lookups run under the lock, and the sending path retains
 * its entry in order to use it after the lock is dropped.
 */
#include "midi/io/PMidiParameterNode.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PPort.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiSocket.h"
#include "ui/controls/UValue.h"

namespace lumetra {

// --- PMidiParameterNode ---------------------------------------------------------------------

PMidiParameterNode::PMidiParameterNode(const char* name) : PDeviceNode(name, nullptr) {}

PMidiParameterNode::~PMidiParameterNode()
{
    // Mirrors may hold an entry past the node.
    for (PMidiParameter* entry : entries_) {
        entry->forgetNode();
        entry->release();
    }
}

bool PMidiParameterNode::activate()
{
    bool done = true;
    // The recursive call stands before done in the condition, so one failing child does not keep
    // the later ones from being activated. The result is true only when every step succeeded.
    for (int32_t i = 0; i < getChildCount(); ++i)
        if (auto* child = dynamic_cast<PMidiParameterNode*>(getChild(i)))
            done = child->activate() && done;
    if (PMidiDeviceManager* manager = PMidiDeviceManager::get())
        done = manager->attachDefaults(*this) && done;
    return done;
}

bool PMidiParameterNode::deactivate()
{
    bool done = true;
    // Going backwards keeps the indices still to be visited valid should a child leave the list on
    // the way.
    for (int32_t i = getChildCount() - 1; i >= 0; --i) {
        FNode* child = getChild(i);
        if (auto* node = dynamic_cast<PMidiParameterNode*>(child))
            done = node->deactivate() && done;
        else if (auto* bound = dynamic_cast<PMidiDeviceNode*>(child))
            done = bound->bind(nullptr) && done;
    }
    return done;
}

PMidiParameter* PMidiParameterNode::findParameter(const MidiSpecificMessageFilter* filter)
{
    const MidiStandardMessageFilter* wanted = filter ? filter->getFilter() : nullptr;
    if (!wanted)
        return nullptr;
    std::lock_guard<std::mutex> hold(lock_);
    // Entries match through filtersEqual and not by address, so a different filter object can
    // still find its entry.
    for (PMidiParameter* entry : entries_)
        if (PMidiDeviceManager::filtersEqual(entry->getFilter(), wanted))
            return entry;
    return nullptr;
}

PMidiParameter* PMidiParameterNode::addParameter(const MidiSpecificMessageFilter* filter)
{
    MidiStandardMessageFilter* standard = filter ? filter->getFilter() : nullptr;
    if (!standard)
        return nullptr;
    std::lock_guard<std::mutex> hold(lock_);
    int32_t tag = standard->getTag();
    // A tag from 0 to 4095 is kept as it is. Otherwise the new tag is one above the highest in
    // use, but at least 4096: with tags 7 and 20 it becomes 4096, with 7 and 4096 it becomes 4097.
    if (tag < 0 || tag > kHighestOwnTag) {
        const int32_t highest = tags_.empty() ? -1 : *std::max_element(tags_.begin(), tags_.end());
        tag = highest >= kFirstFreeTag ? highest + 1 : kFirstFreeTag;
    }
    auto* entry = new PMidiParameter(tag, standard->getName().text(), standard, this, filter->getDefaultValue());
    entries_.push_back(entry);
    tags_.push_back(tag);
    return entry;
}

bool PMidiParameterNode::removeParameter(PMidiParameter* entry)
{
    std::unique_lock<std::mutex> hold(lock_);
    const auto at = std::find(entries_.begin(), entries_.end(), entry);
    if (at == entries_.end())
        return false;
    // The position is worked out before the erase, which invalidates the iterator. Both lists must
    // lose the same position, since the lookups rely on entry i having tag i.
    const auto index = at - entries_.begin();
    entries_.erase(at);
    tags_.erase(tags_.begin() + index);
    // The lists no longer hold the entry, so its reference is given up without the lock. The mutex
    // is not recursive, so a release that led back into this node would otherwise block on it.
    hold.unlock();
    entry->release();
    return true;
}

PMidiParameter* PMidiParameterNode::retainEntry(int32_t tag)
{
    std::lock_guard<std::mutex> hold(lock_);
    const auto at = std::find(tags_.begin(), tags_.end(), tag);
    if (at == tags_.end())
        return nullptr;
    PMidiParameter* entry = entries_[size_t(at - tags_.begin())];
    // Retained while the lock is still held; between a lookup and a later retain, removeParameter
    // on another thread could release the entry.
    entry->retain();
    return entry;
}

void PMidiParameterNode::sendParameterValue(double time, int32_t tag, float normalized)
{
    PMidiDeviceManager* manager = PMidiDeviceManager::get();
    if (!manager)
        return;
    PMidiParameter* entry = retainEntry(tag);
    if (!entry)
        return;
    MidiKnownMessage* message = manager->makeMessage(*entry, normalized);
    entry->release();
    if (!message)
        return;
    // A port that is no output socket, or no port at all, ends the call here. The message already
    // made has to be released on this way out too.
    auto* socket = dynamic_cast<PMidiOutSocket*>(getTargetPort());
    if (!socket) {
        message->release();
        return;
    }
    // The channel slot has tag 0; a combined message's slot writes both halves.
    if (const int8_t channel = getMessageChannel(); channel >= 0)
        if (MidiMessageFilter* creator = message->getCreator())
            if (MidiValue* slot = creator->findValue(0))
                slot->writeTo(*message, channel);
    if (PMidiString* events = manager->buildEvents(&message, 1, time)) {
        for (int32_t i = 0; i < events->getCount(); ++i)
            if (PMidiEvent* event = events->getEvent(i))
                socket->receiveEvent(event);
        events->release();
    }
    message->release();
}

void PMidiParameterNode::applyParameterEvent(double time, int32_t tag, float normalized)
{
    sendParameterValue(time, tag, normalized);
    // The sending step gives no entry back, so the tag is looked up again. The value object is set
    // even when nothing could be sent, for example without an output socket.
    if (PMidiParameter* entry = retainEntry(tag)) {
        if (entry->isA("PMidiParameter"))
            entry->getValue()->setNormalized(normalized);
        entry->release();
    }
}

int32_t PMidiParameterNode::getParameterCount()
{
    std::lock_guard<std::mutex> hold(lock_);
    return int32_t(entries_.size());
}

int32_t PMidiParameterNode::getParameterIndex(int32_t tag)
{
    std::lock_guard<std::mutex> hold(lock_);
    const auto at = std::find(tags_.begin(), tags_.end(), tag);
    return at == tags_.end() ? -1 : int32_t(at - tags_.begin());
}

intptr_t PMidiParameterNode::queryParameter(int32_t kind, int32_t tag, const char*)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (kind == kQueryCount)
        return intptr_t(entries_.size());
    // For this kind the tag argument is an index: with tags 7 and 4096, index 1 gives 4096 and
    // index 2 gives -1. The kinds below look an entry up by its tag and answer 0 for an unknown
    // one; names and value objects come back as pointers cast to integers, without a reference for
    // the caller.
    if (kind == kQueryTagAt)
        return tag >= 0 && size_t(tag) < tags_.size() ? tags_[size_t(tag)] : -1;
    const auto at = std::find(tags_.begin(), tags_.end(), tag);
    if (at == tags_.end())
        return 0;
    PMidiParameter* entry = entries_[size_t(at - tags_.begin())];
    switch (kind) {
    case kQueryName:
    case kQueryTitle:
    case kQueryShortTitle:
        return reinterpret_cast<intptr_t>(entry->getName().text());
    case kQueryValue:
        return reinterpret_cast<intptr_t>(entry->getValue());
    default:
        return 0;
    }
}

// Only sends; the entry's value object is left alone here, unlike in applyParameterEvent.
void PMidiParameterNode::playAutomation(int32_t tag, double time, double normalized)
{
    sendParameterValue(time, tag, float(normalized));
}

// --- PMidiPortNode --------------------------------------------------------------------------

PMidiPortNode::PMidiPortNode(PPort* port) : PMidiParameterNode(port ? port->getName().text() : nullptr), port_(port)
{
    for (int8_t channel = 0; channel < 16; ++channel) {
        // The children take over the reference.
        auto* node = new PMidiChannelNode(channel);
        if (!addChild(node))
            node->release();
    }
}

bool PMidiPortNode::isOutputNode() const { return port_ && port_->isInput(); }

void PMidiPortNode::didChange()
{
    for (int32_t i = 0; i < getChildCount(); ++i)
        if (auto* child = dynamic_cast<PMidiChannelNode*>(getChild(i)))
            child->changed(0);
    PMidiParameterNode::didChange();
}

// --- PMidiChannelNode -----------------------------------------------------------------------

namespace {
UTranslatedString channelText{"Channel "};

// Built once, on the first channel node, and kept until exit.
const char* channelName(int8_t channel)
{
    // The language runs this initialiser once even when several threads arrive together. The
    // translated prefix is therefore read a single time, and the returned pointers stay valid
    // while the array lives.
    static const std::array<CmStr, 16> names = [] {
        std::array<CmStr, 16> made;
        const char* prefix = channelText.getText();
        for (int32_t i = 0; i < 16; ++i) {
            char number[8];
            // Channels count from 0 in the code and from 1 in their names: channel 0 reads
            // "Channel 1" and channel 15 reads "Channel 16".
            std::snprintf(number, sizeof number, "%d", i + 1);
            made[size_t(i)] = (CmStr(prefix) + number).text();
        }
        return made;
    }();
    return channel >= 0 && channel < 16 ? names[size_t(channel)].text() : nullptr;
}
} // namespace

PMidiChannelNode::PMidiChannelNode(int8_t channel) : PMidiParameterNode(channelName(channel)), channel_(channel) {}

bool PMidiChannelNode::isOutputNode() const
{
    auto* parent = dynamic_cast<const PMidiPortNode*>(getParent());
    return parent && parent->isOutputNode();
}

// Null while the node hangs under no port node; sendParameterValue then sends nothing.
PPort* PMidiChannelNode::getTargetPort() const
{
    auto* parent = dynamic_cast<const PMidiPortNode*>(getParent());
    return parent ? parent->getPort() : nullptr;
}

void registerMidiParameterNodeClasses()
{
    // Abstract: no factory.
    registerClass<PMidiParameterNode>(PDeviceNode::classRecord(), nullptr);
    registerClass<PMidiPortNode>(PMidiParameterNode::classRecord(), &createDefaultInstance<PMidiPortNode>);
    registerClass<PMidiChannelNode>(PMidiParameterNode::classRecord(), &createDefaultInstance<PMidiChannelNode>);
}

} // namespace lumetra
