/*
 * Builds and runs trees of MIDI device nodes, and keeps the manager that installs, imports, stores
 * and removes the devices made from them. A tree becomes usable in steps: createPorts gives nodes
 * their ports, connect turns the stored routing into a hardware node, and attachTo fills the
 * node's parameter list with mirrors of that hardware's parameters and goes on to the children.
 * Automation takes the way back, from a mirror's tag to the hardware parameter's tag and value.
 * The manager loads its devices when its ports are activated, and saves and removes them when they
 * are deactivated. Ownership is by reference count throughout, and the mirror list of a node is
 * read and changed under that node's recursive lock.
 */
#include "midi/io/PMidiDeviceManager.h"

#include "midi/io/PSubMidiParameter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cmath>
#include <string>

#include "devices/core/PPresetBank.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/devicemanager/MidiValue.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "devices/core/PStudio.h"
#include "foundation/object/FInitializer.h"
#include "midi/io/PMidiRomBank.h"
#include "midi/devicemanager/PSoundScript.h"
#include "midi/io/PMidiParameterDevice.h"
#include "foundation/text/UTranslatedString.h"

#include "foundation/object/FClass.h"
#include "devices/ui/PPortValue.h"
#include "devices/ui/PPresetChoiceValue.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowOwner.h"
#include "midi/io/PMidiInstrument.h"
#include "midi/io/PMidiInterface.h"
#include "midi/io/PMidiParameterNode.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "midi/devicemanager/AttributeObjects.h"
#include "persistence/attributes/FAttributes.h"
#include "foundation/text/CmString.h"
#include "ui/controls/UValue.h"

#include <utility>

namespace lumetra {

// The filter is retained here and given back in the destructor. The node pointer is stored without
// a count, so the node has to outlive its use through this parameter.
PMidiParameter::PMidiParameter(int32_t tag, const char* name, MidiMessageFilter* filter, PMidiParameterNode* node,
                               int32_t initialValue)
    : tag_(tag), name_(name ? name : ""), filter_(filter), node_(node), initialValue_(initialValue), value_(nullptr)
{
    // The first main value of the filter sets the range of the control value. A filter with a slot
    // of 0 to 127 gives a value of 0 to 127; without a filter or a slot the range is 0 to 1, as
    // for a switch.
    MidiValue* slot = filter_ ? filter_->getMainValue(0) : nullptr;
    value_ = slot ? new UIntValue(int32_t(slot->getMin()), int32_t(slot->getMax())) : new UIntValue(0, 1);
    if (filter_)
        filter_->retain();
    value_->setTag(tag);
    value_->setValue(initialValue);
}

PMidiParameter::~PMidiParameter()
{
    value_->release();
    if (filter_)
        filter_->release();
}

// Drops each entry equal to the mirror and returns how many mirrors are left, so a caller can tell
// when the last one has gone. An unknown mirror changes nothing.
int32_t PMidiParameter::removeMirror(CmObject* mirror)
{
    mirrors_.erase(std::remove(mirrors_.begin(), mirrors_.end(), mirror), mirrors_.end());
    return int32_t(mirrors_.size());
}

// Makes a fresh message from the filter and writes the scaled value into its first main slot. The
// caller owns the result and releases it; it is null when there is no filter or the filter makes
// no message.
MidiKnownMessage* PMidiParameter::makeMessage(float normalized) const
{
    MidiKnownMessage* message = filter_ ? filter_->createMessage() : nullptr;
    if (!message)
        return nullptr;
    if (MidiValue* slot = filter_->getMainValue(0)) {
        const float minimum = float(slot->getMin());
        const float maximum = float(slot->getMax());
        // Maps 0..1 onto the slot's range and cuts the fraction off. With a slot of 0 to 127, 0.5
        // gives 63.5 and so 63, and 1.0 gives 127. The input is not clamped here, so a value
        // outside 0..1 lands outside the range.
        slot->writeTo(*message, int32_t(std::trunc(normalized * (maximum - minimum) + minimum)));
    }
    return message;
}

namespace {
// Holds no reference: install() just stores the pointer, and the owner has to clear it before the
// manager goes away.
std::atomic<PMidiDeviceManager*> gManager{nullptr};

// Gives back one reference per item and empties the list, so that a second call finds nothing left
// to release.
template <class T>
void releaseAll(std::vector<T*>& list)
{
    for (T* item : list)
        item->release();
    list.clear();
}

// Reads count objects of the class into the list; a stored null marks the list incomplete,
// a damaged record ends the reading at once.
template <class T>
bool readList(FArchive& archive, const char* className, std::vector<T*>& list)
{
    // The list receives the references that the archive hands out. On failure it may already hold
    // some items, so callers move it into their member first and look at the result afterwards.
    FByteStream* stream = archive.getStream();
    int32_t count = 0;
    if (!stream || !stream->readInt32(count))
        return false;
    bool complete = true;
    // A count of zero or below reads nothing and leaves the list empty, which counts as complete.
    for (int32_t i = 0; i < count; ++i) {
        CmObject* object = archive.readSharedObject(className);
        auto* item = dynamic_cast<T*>(object);
        // An object of another class is treated like a stored null once its reference has been
        // given back.
        if (!item) {
            if (object)
                object->release();
            // The archive's error state tells a damaged record from a stored null. After damage
            // the stream position means nothing, so reading on would produce garbage.
            if (archive.getError() != kArchiveNoError)
                return false;
            complete = false;
            continue;
        }
        list.push_back(item);
    }
    return complete;
}

// Counts the node reads nested inside one another. It is kept per thread, so that two archives
// read at the same time do not add to each other's depth.
thread_local int32_t gNodeDepth = 0;
} // namespace

// A channel of 0 or more makes the node a channel node at once. With -1 it starts as a plain node,
// which addFilter can still turn into a channel node.
PMidiDeviceNode::PMidiDeviceNode(PPresetBank* bank, const char* name, FNode* parent, int8_t channel)
    : PDeviceNode(name, parent), channel_(channel), channelFlag_(channel >= 0 ? 1 : 0)
{
    // No channel is routed yet. createPorts later puts the node's own channel here if it is a top
    // channel node.
    routing_.index = -1;
    // A null bank is ignored by addBank, so nodes without presets can be made with this
    // constructor as well.
    addBank(bank);
}

// Both menu values lose their owner before they are released: a control may still hold a
// reference, and the value would then report its changes to a node that no longer exists.
PMidiDeviceNode::~PMidiDeviceNode()
{
    // The mirrors go first because they were made from filters, which are released further down.
    detachParameters();
    if (bankMenu_) {
        bankMenu_->setOwner(nullptr, 0);
        bankMenu_->release();
    }
    if (portValue_) {
        portValue_->setOwner(nullptr, kPortValueTag);
        portValue_->release();
    }
    releaseAll(filters_);
    releaseAll(banks_);
}

MidiMessageFilter* PMidiDeviceNode::getFilter(int32_t index) const
{
    return index >= 0 && index < int32_t(filters_.size()) ? filters_[size_t(index)] : nullptr;
}

// Null for an index out of range, and also for a filter of another class at that index.
MidiSpecificMessageFilter* PMidiDeviceNode::getSpecificFilter(int32_t index) const
{
    return dynamic_cast<MidiSpecificMessageFilter*>(getFilter(index));
}

CmObject* PMidiDeviceNode::getMidiParameter(int32_t index) { return getFilter(index); }

// Appends the filter and takes a reference of its own, so the caller keeps the one it had.
bool PMidiDeviceNode::addFilter(MidiMessageFilter* filter)
{
    if (!filter)
        return false;
    // The first filter decides whether a node without the flag becomes a channel node. Filters
    // added after it do not change the flag, and a flag already set stays set.
    if (filters_.empty() && !channelFlag_)
        channelFlag_ = filter->isChannelMessage() ? 1 : 0;
    filter->retain();
    filters_.push_back(filter);
    return true;
}

bool PMidiDeviceNode::removeFilter(MidiMessageFilter* filter)
{
    for (auto it = filters_.begin(); it != filters_.end(); ++it)
        if (*it == filter) {
            filters_.erase(it);
            return true;
        }
    return false;
}

PPresetBank* PMidiDeviceNode::getPresetBank(int32_t index)
{
    return index >= 0 && index < int32_t(banks_.size()) ? banks_[size_t(index)] : nullptr;
}

bool PMidiDeviceNode::addBank(PPresetBank* bank)
{
    if (!bank)
        return false;
    bank->retain();
    banks_.push_back(bank);
    return true;
}

// The bank at index 0 is the node's current one, so inserting at the front makes this bank current
// and moves the others back by one.
bool PMidiDeviceNode::insertBankFirst(PPresetBank* bank)
{
    // A missing bank would leave the node without a current one.
    if (!bank)
        return false;
    bank->retain();
    banks_.insert(banks_.begin(), bank);
    return true;
}

// Removes the first entry that matches and gives back the reference the list held. A bank listed
// twice stays in the list once.
bool PMidiDeviceNode::removeBank(PPresetBank* bank)
{
    for (auto it = banks_.begin(); it != banks_.end(); ++it)
        if (*it == bank) {
            banks_.erase(it);
            bank->release();
            return true;
        }
    return false;
}

// Puts the bank in the place of the current one and leaves the others alone: a list of A, B
// becomes C, B when C is given. Without a current bank it is simply inserted.
bool PMidiDeviceNode::replaceCurrentBank(PPresetBank* bank)
{
    if (!bank)
        return false;
    // The preset choice is moved to the new bank while the old one is still in the list, so the
    // switch does not happen on a node without a bank.
    if (auto* choice = dynamic_cast<PPresetChoiceValue*>(getPresetChoiceValue()))
        choice->setBank(bank, 0);
    if (PPresetBank* current = getPresetBank(0))
        removeBank(current);
    return insertBankFirst(bank);
}

// Refills the same value object on each call instead of making a new one, so controls already
// showing it keep working. Nodes other than a top channel node get null.
UStringListValue* PMidiDeviceNode::getBankMenuValue()
{
    if (!isTopChannelNode())
        return nullptr;
    auto* device = dynamic_cast<PMidiParameterDevice*>(getDevice());
    if (!bankMenu_) {
        bankMenu_ = new UStringListValue();
        bankMenu_->setOwner(this, 0);
    }
    bankMenu_->removeAll();
    int32_t chosen = -1;
    for (int32_t i = 0; device && i < device->getBankCount(); ++i) {
        PPresetBank* bank = device->getBank(i);
        // A missing bank still gets an entry, with an empty text. The menu position has to equal
        // the device's bank index, because update() passes the chosen position straight to
        // getBank.
        bankMenu_->appendString(bank ? bank->getName().text() : "");
        if (bank && bank == getPresetBank(0))
            chosen = i;
    }
    bankMenu_->setEnabled(bankMenu_->countStrings() > 0);
    // A current bank that is not among the device's banks leaves the value without a selection
    // from here.
    if (chosen >= 0)
        bankMenu_->setValue(chosen);
    return bankMenu_;
}

namespace {
// Moves a view's frame to the point, keeping its size.
void placeAt(UView& view, int32_t x, int32_t y)
{
    const URect& frame = view.getFrame();
    view.setFrame(URect(x, y, x + frame.getWidth(), y + frame.getHeight()), false);
}
} // namespace

// Lays out one row: the node's name and, next to it, the menu of banks. Null for nodes that have
// no bank menu.
UView* PMidiDeviceNode::createBankView()
{
    UStringListValue* banks = isTopChannelNode() ? getBankMenuValue() : nullptr;
    if (!banks)
        return nullptr;
    auto* view = new UView(URect(0, 0, 0, 0), getName().text());
    auto* label = new ULabel(URect(0, 0, 0, 16), getName().text(), 0x01, ULabel::kAutoSize);
    // The label sizes itself to its text, so the menu starts 10 units after wherever the label
    // ends. A label ending at 60 puts the menu at 70 to 170.
    const int32_t x = label->getFrame().right + 10;
    view->addChild(label);
    view->addChild(new UOptionMenu(URect(x, 0, x + 100, 16), 0, banks, nullptr, 0));
    view->sizeToChildren(0, 0);
    return view;
}

// Builds the setup panel recursively. A port-level or root node with its own output makes a titled
// frame with a port menu; other nodes return their bank row, or null if they have none.
UView* PMidiDeviceNode::createView(int32_t kind)
{
    if (kind != kSetupPanelKind)
        return nullptr;
    UView* bankView = isTopChannelNode() ? createBankView() : nullptr;
    if ((!isPortLevel() && !isRoot()) || !output_)
        return bankView;
    // Frame style 3 is titled.
    auto* frame = new UFrame(URect(0, 0, 200, 20), 3, getName().text());
    // Framed; a named option menu would size itself to its text: this one keeps its frame.
    if (PPortValue* port = getPortValue())
        frame->addChild(new UOptionMenu(URect(5, 5, 150, 25), UOptionMenu::kFramed | UOptionMenu::kFixedFrame, port,
                                        "Test Out", 0));
    // Both a frame and a bank row exist here just for a root that is itself a channel node. Its
    // own row then takes the place of the children's panels.
    if (bankView) {
        placeAt(*bankView, 10, 30);
        frame->addChild(bankView);
    } else {
        // The children's panels are stacked from 28 down with a gap of 3. A first panel 16 high
        // covers 28 to 44, so the next one starts at 47. Children without a panel leave no gap.
        int32_t top = 28;
        for (int32_t i = 0; i < getChildCount(); ++i) {
            auto* child = dynamic_cast<PMidiDeviceNode*>(getChild(i));
            UView* panel = child ? child->createView(kSetupPanelKind) : nullptr;
            if (!panel)
                continue;
            placeAt(*panel, 15, top);
            top = panel->getFrame().bottom + 3;
            frame->addChild(panel);
        }
    }
    frame->sizeToChildren(10, 10);
    return frame;
}

// The root may still have a parent, such as the device holding the tree; what counts is that the
// parent is not a device node of this kind.
bool PMidiDeviceNode::isRoot() const { return !dynamic_cast<PMidiDeviceNode*>(getParent()); }

// Among nodes without the channel flag the level alternates: the root is port level, its plain
// child is not, and a plain child of that one is again. Channel nodes are not port level at any
// depth.
bool PMidiDeviceNode::isPortLevel() const
{
    if (channelFlag_)
        return false;
    auto* parent = dynamic_cast<PMidiDeviceNode*>(getParent());
    return !parent || !parent->isPortLevel();
}

// The uppermost channel node on its branch. A channel node below another one is not a top node and
// takes its channel from above.
bool PMidiDeviceNode::isTopChannelNode() const
{
    auto* parent = dynamic_cast<PMidiDeviceNode*>(getParent());
    if (parent && parent->isChannelNode())
        return false;
    return channelFlag_ != 0;
}

// The top channel node answers with its own channel and the nodes below it pass the question up.
// Above the channel nodes the search runs out at the root and gives -1.
int32_t PMidiDeviceNode::getChannel() const
{
    if (isTopChannelNode())
        return channel_;
    auto* parent = dynamic_cast<PMidiDeviceNode*>(getParent());
    return parent ? parent->getChannel() : -1;
}

PMidiDeviceNode* PMidiDeviceNode::findRootNode()
{
    PMidiDeviceNode* node = this;
    // The static cast is valid because isRoot() has just shown that the parent is a node of this
    // class.
    while (!node->isRoot())
        node = static_cast<PMidiDeviceNode*>(node->getParent());
    return node;
}

// The root alone answers from its device pointer; the others climb to it. The result can be null,
// as callers here allow for, when the root has no device.
PDevice* PMidiDeviceNode::getDevice()
{
    if (isRoot())
        return device_;
    return static_cast<PMidiDeviceNode*>(getParent())->getDevice();
}

// Returns the nearest output on the way up, starting with the node itself, so a channel node sends
// through the port of the node above it.
PParamDeviceOutput* PMidiDeviceNode::getOutputPort() const
{
    if (output_)
        return output_;
    auto* parent = dynamic_cast<PMidiDeviceNode*>(getParent());
    return parent ? parent->getOutputPort() : nullptr;
}

// Finds the hardware node behind any node. A hardware node answers itself or by channel; a device
// node follows its output's first connection to the interface and otherwise asks its parent.
// Reaching something that is neither ends the search with null.
PDeviceNode* PMidiDeviceNode::findHardwareNode(FNode* node, int32_t channel)
{
    if (auto* hardware = dynamic_cast<PMidiParameterNode*>(node)) {
        // A channel outside 0 to 15, such as -1, asks for the hardware node as it is, without
        // going down to a channel.
        if (channel < 0 || channel > 15)
            return hardware;
        auto* port = dynamic_cast<PMidiPortNode*>(hardware);
        // A hardware node that is not a port passes the question to its parent. The node of
        // channel 3 asked for channel 5 goes up to its port, which then returns the sibling on
        // channel 5.
        if (!port)
            return findHardwareNode(hardware->getParent(), channel);
        for (int32_t i = 0; i < port->getChildCount(); ++i)
            if (auto* child = dynamic_cast<PMidiChannelNode*>(port->getChild(i)); child && child->getChannel() == channel)
                return child;
        return nullptr;
    }
    if (auto* own = dynamic_cast<PMidiDeviceNode*>(node)) {
        PParamDeviceOutput* output = own->getOutputPort();
        PPort* connected = output && output->isConnected() > 0 ? output->getConnection(0) : nullptr;
        if (auto* interface = connected ? dynamic_cast<PMidiInterface*>(connected->getOwner()) : nullptr)
            return interface->findPortNode(connected, channel);
        return findHardwareNode(own->getParent(), channel);
    }
    return nullptr;
}

// Looks through the studio's devices for the one whose root is this tree's root. collectTargets
// falls back on it when neither hardware nor a parent device answers.
CmObject* PMidiDeviceNode::findStudioTarget()
{
    PStudio* studio = PStudio::getStudio();
    if (!studio)
        return nullptr;
    PMidiDeviceNode* root = findRootNode();
    for (int32_t i = 0; i < studio->getDeviceCount(); ++i)
        if (auto* device = dynamic_cast<PMidiParameterDevice*>(studio->getDevice(i)); device && device->getRoot() == root)
            return root->isChannelNode() || root->isPortLevel() ? static_cast<CmObject*>(device) : root;
    return nullptr;
}

// Gathers, for this node and its descendants, the objects that should be told about a change of
// connection. It changes nothing itself.
void PMidiDeviceNode::collectTargets(CmContainer& list)
{
    CmObject* target = findHardwareNode(this, -1);
    if (!target)
        target = dynamic_cast<PMidiParameterDevice*>(getParent());
    if (!target)
        target = findStudioTarget();
    // Several channel nodes under one port can lead to the same object, which is to be told just
    // once.
    if (target && !list.containsIdentical(target))
        list.add(target);
    for (int32_t i = 0; i < getChildCount(); ++i)
        if (auto* child = dynamic_cast<PMidiDeviceNode*>(getChild(i)))
            child->collectTargets(list);
}

// Searches downwards for the node that stands for a port and a channel. A channel of -1 asks for
// the port's own node.
PMidiDeviceNode* PMidiDeviceNode::findNodeForPort(const PPort* port, int32_t channel)
{
    if (!port)
        return nullptr;
    if (isTopChannelNode() && channel >= 0 && routing_.index == channel)
        return this;
    if (isPortLevel() && (port == output_ || port == input_)) {
        if (channel == -1)
            return this;
        for (int32_t i = 0; i < getChildCount(); ++i)
            if (auto* child = dynamic_cast<PMidiDeviceNode*>(getChild(i)); child && child->isTopChannelNode())
                if (PMidiDeviceNode* found = child->findNodeForPort(port, channel))
                    return found;
        // The port was found but none of its direct channel children carries the channel, so this
        // branch has no answer.
        return nullptr;
    }
    if (isRoot())
        for (int32_t i = 0; i < getChildCount(); ++i)
            if (auto* child = dynamic_cast<PMidiDeviceNode*>(getChild(i)))
                if (PMidiDeviceNode* found = child->findNodeForPort(port, channel))
                    return found;
    return nullptr;
}

namespace {
bool hasConnectionRecord(const PStudio& studio, const PPort* port, const PortReference& target)
{
    // The studio's list is read until the first null connection. connect() asks this before adding
    // a record, so that repeated connects do not pile up equal ones.
    for (int32_t i = 0; const PConnection* connection = studio.getConnection(i); ++i)
        if (connection->ownPort == port && connection->target.isSameDevicePort(target))
            return true;
    return false;
}

// Tells each object once that what hangs on it changed.
void announceTargets(CmObject* first, CmLinkedList& targets)
{
    // The first object is told here and skipped in the loop, since it is often among the targets
    // too.
    if (first)
        first->deferChanged(1);
    for (int32_t i = 0; i < targets.getCount(); ++i)
        if (CmObject* target = targets.at(i); target && target != first)
            target->deferChanged(1);
}
} // namespace

// Turns the stored routing into a binding. A routing to a device port is looked up by interface
// and port name; without one, a channel index leads to the hardware channel found through the
// tree. The node keeps its present binding when no target is found.
void PMidiDeviceNode::connect()
{
    PDeviceNode* target = nullptr;
    PStudio* studio = PStudio::getStudio();
    if (studio && routing_.kind == PortReference::kDevicePort) {
        if (auto* interface = dynamic_cast<PMidiInterface*>(studio->findDeviceByName(routing_.deviceName.text()))) {
            // The socket the node sends into; its node's name may differ from the socket's
            // (an input and an output of one name are told apart by a number).
            PPort* socket = interface->findInput(routing_.portName.text());
            for (int32_t i = 0; i < interface->getChildCount(); ++i) {
                auto* port = dynamic_cast<PMidiPortNode*>(interface->getChild(i));
                if (!port || (socket ? port->getPort() != socket : port->getName().compare(routing_.portName.text()) != 0))
                    continue;
                // A channel node binds to the channel with its routing index below the port, any
                // other node to the port itself. This can be null when the port has no node for
                // that channel.
                target = isChannelNode() ? findHardwareNode(port, routing_.index) : port;
            }
        }
        // Recorded even when nothing answers now: the port may come later.
        if (output_ && !hasConnectionRecord(*studio, output_, routing_))
            studio->addConnection(output_, routing_);
    } else if (routing_.index >= 0) {
        // Without a device port the channel index is enough: the search climbs from this node to
        // an output that is already connected. A routing index of 4 under a connected port gives
        // that port's node for channel 4.
        target = dynamic_cast<PMidiChannelNode*>(findHardwareNode(this, routing_.index));
    }
    if (target) {
        CmLinkedList targets;
        // Collected before attaching, so the list describes what the subtree hung on until now;
        // the new target is passed separately.
        collectTargets(targets);
        if (attachTo(target))
            announceTargets(target, targets);
    }
    // The children come after this node. attachTo has just bound them by inheritance, and a child
    // with a routing of its own then replaces that binding.
    for (int32_t i = 0; i < getChildCount(); ++i)
        if (auto* child = dynamic_cast<PMidiDeviceNode*>(getChild(i)))
            child->connect();
}

// Undoes the binding of the whole subtree but leaves routing_ as it was, so a later connect() can
// restore the same connection.
void PMidiDeviceNode::disconnect()
{
    CmLinkedList targets;
    // This has to come before the connection is removed: the way to the hardware leads through the
    // output port, and afterwards the old targets could no longer be found from here.
    collectTargets(targets);
    PStudio* studio = PStudio::getStudio();
    if (output_ && studio)
        studio->removeConnection(output_, routing_);
    // A null target makes attachTo fall back on the parent, then the device, then the manager.
    if (attachTo(nullptr))
        announceTargets(dynamic_cast<PDeviceNode*>(getParent()), targets);
    for (int32_t i = 0; i < getChildCount(); ++i)
        if (auto* child = dynamic_cast<PMidiDeviceNode*>(getChild(i)))
            child->disconnect();
}

// Made on first demand and kept. Without a studio it stays null and the next call tries again.
PPortValue* PMidiDeviceNode::getPortValue()
{
    if (!portValue_)
        if (PStudio* studio = PStudio::getStudio()) {
            // Every kind of port but this one's own device's (flags 61).
            portValue_ = studio->createPortValue(getOutputPort(), "PMidiEvent", 61);
            // A control's choice reaches the owner.
            if (portValue_)
                portValue_->setOwner(this, kPortValueTag);
        }
    return portValue_;
}

intptr_t PMidiDeviceNode::queryParameter(int32_t kind, int32_t tag, const char* name)
{
    if (kind == kQueryValue && tag == kPortValueTag)
        return reinterpret_cast<intptr_t>(static_cast<UValue*>(getPortValue()));
    return PDeviceNode::queryParameter(kind, tag, name);
}

namespace {
// The interface behind a chosen port: its own, or that of an instrument's first output's
// first connection.
PMidiInterface* interfaceOf(PPort* port)
{
    PDevice* owner = port ? port->getOwner() : nullptr;
    if (auto* interface = dynamic_cast<PMidiInterface*>(owner))
        return interface;
    if (auto* instrument = dynamic_cast<PMidiInstrument*>(owner)) {
        PPort* output = instrument->getNumOutputs() > 0 ? instrument->getOutput(0) : nullptr;
        PPort* connected = output && output->isConnected() > 0 ? output->getConnection(0) : nullptr;
        return connected ? dynamic_cast<PMidiInterface*>(connected->getOwner()) : nullptr;
    }
    return nullptr;
}
} // namespace

// Reacts to the node's two menus and passes everything else to the base class. A new bank replaces
// the current one; a new port is handled as disconnect, change of routing, connect.
void PMidiDeviceNode::update(CmObject* sender, int32_t hint)
{
    // The test for a sender matters: the menu may not exist yet, and a null sender would otherwise
    // equal the null menu.
    if (hint == 1 && sender && sender == static_cast<CmObject*>(bankMenu_)) {
        // Without a bank at the index the node keeps its current one.
        auto* device = dynamic_cast<PMidiParameterDevice*>(getDevice());
        if (device)
            replaceCurrentBank(device->getBank(bankMenu_->getValue()));
        return;
    }
    if (hint != 1 || !sender || sender != static_cast<CmObject*>(portValue_)) {
        PDeviceNode::update(sender, hint);
        return;
    }
    // Read first: the value follows the port, which disconnecting changes.
    PPort* chosen = portValue_->getSelectedPort();
    // The old routing must still be in place here, because disconnect() removes the studio's
    // connection under those names.
    disconnect();
    if (!chosen) {
        routing_.initDefault();
        // The index has to be negative as well. With 0 or more, connect() would look for a
        // hardware channel up the tree and bind the node again.
        routing_.index = -1;
    } else if (PMidiInterface* interface = interfaceOf(chosen)) {
        // Connections are stored under the ports' model names.
        if (PPort* port = interface->findInput(chosen->getName().text())) {
            routing_.initDevicePort(interface->getName().text(), port->getName().text());
            // A node above the channels stores -1 here, a channel node its channel. connect()
            // later uses it to pick the channel below the port.
            routing_.index = getChannel();
        }
    }
    // This also runs when the chosen port leads to no interface or socket. The routing is
    // unchanged in that case, so the earlier connection is put back.
    connect();
}

bool PMidiDeviceNode::saveAttributes(FAttributes& attributes)
{
    const bool node = PDeviceNode::saveAttributes(attributes);
    attributes.setInt("DefChannel", channel_);
    if (channelFlag_)
        attributes.setInt("IsChannelNode", 1);
    // An unrouted node writes none of the four routing keys. Loading takes a missing connection
    // type as the sign to leave the routing alone.
    if (routing_.kind != PortReference::kNone && !routing_.deviceName.isEmpty()) {
        attributes.setInt("Connection Type", routing_.kind);
        attributes.setString("Device Name", routing_.deviceName, true);
        attributes.setInt("Channel ID", routing_.index);
        attributes.setString("Port Name", routing_.portName, true);
    }
    for (MidiMessageFilter* filter : filters_)
        attributes.appendObject("Filters", filter);
    // The order in the list matters, since the first bank read back becomes the current one.
    for (PPresetBank* bank : banks_)
        attributes.appendObject("Banks", bank);
    return node;
}

// A missing channel key keeps the present channel, while a missing channel flag clears the flag.
// Filters and banks are appended to those the node already has.
bool PMidiDeviceNode::loadAttributes(FAttributes& attributes)
{
    int8_t channel = -1;
    if (attributes.getInt8("DefChannel", channel))
        channel_ = channel;
    int64_t flag = 0;
    channelFlag_ = attributes.getInt64("IsChannelNode", flag) && flag > 0 ? 1 : 0;
    int64_t kind = 0;
    if (attributes.getInt64("Connection Type", kind)) {
        routing_.kind = int32_t(kind);
        attributes.getString("Device Name", routing_.deviceName);
        attributes.getInt32("Channel ID", routing_.index);
        attributes.getString("Port Name", routing_.portName);
    }
    // The objects come with a reference that passes to the node's list, so they are not retained
    // again, unlike in addFilter.
    for (MidiMessageFilter* filter : takeAttributeObjects<MidiMessageFilter>(attributes, "Filters", "MidiMessageFilter"))
        filters_.push_back(filter);
    for (PPresetBank* bank : takeAttributeObjects<PPresetBank>(attributes, "Banks", "PPresetBank"))
        banks_.push_back(bank);
    return PDeviceNode::loadAttributes(attributes);
}

// Keeps the stored routing names in step with renamed devices and ports. Connections are looked up
// by name, so an old name would leave the node unconnected at the next connect().
bool PMidiDeviceNode::handleMessage(FMessage* message)
{
    const bool deviceRenamed = message && message->is("DeviceWasRenamed");
    if (!deviceRenamed && !(message && message->is("PortWasRenamed")))
        return PDeviceNode::handleMessage(message);
    // A node without an output of its own cannot be the one meant and hands the message to its
    // children.
    if (!output_) {
        for (int32_t i = 0; i < getChildCount(); ++i)
            if (auto* child = dynamic_cast<PMidiDeviceNode*>(getChild(i)))
                child->handleMessage(message);
        return true;
    }
    // The rename concerns a connection of another port. The message still counts as handled.
    if (message->getObject("OutputPort") != output_)
        return true;
    auto* text = dynamic_cast<CmString*>(message->getObject(deviceRenamed ? "DeviceName" : "PortName"));
    CmStr& name = deviceRenamed ? routing_.deviceName : routing_.portName;
    if (text && name.compare(text->text()) != 0)
        name = text->text();
    return true;
}

// Gives this node and its descendants their ports. Nodes that already have an output are passed
// over, so a repeated call adds no second pair. The result is false if any node could not get its
// ports.
bool PMidiDeviceNode::createPorts()
{
    bool done = true;
    // An index that was loaded or chosen earlier is kept; just an unset one takes the node's own
    // channel.
    if (isTopChannelNode() && routing_.index < 0)
        routing_.index = channel_;
    if ((isPortLevel() || (isTopChannelNode() && isRoot())) && !output_) {
        auto* device = dynamic_cast<PMidiParameterDevice*>(getDevice());
        // An output and its input share one index, which works as long as the device has as many
        // of the one as of the other.
        if (!device || device->getNumOutputs() != device->getNumInputs()) {
            done = false;
        } else {
            std::string name = device->getName().text();
            // The device's name alone serves for a node of the same name. In a device "Rack", a
            // node "Part A" gets ports called "Rack Part A".
            if (getName().compare(device->getName().text()) != 0)
                name += std::string(" ") + getName().text();
            const int32_t index = device->getNumInputs();
            output_ = new PParamDeviceOutput(device, name.c_str(), index);
            input_ = new PParamDeviceInput(device, name.c_str(), device, index);
            device->addOutput(output_, false);
            device->addInput(input_, true);
        }
    }
    // In the loop the child's call stands before the flag, so the remaining children still get
    // their ports after one has failed.
    for (int32_t i = 0; i < getChildCount(); ++i)
        if (auto* child = dynamic_cast<PMidiDeviceNode*>(getChild(i)))
            done = child->createPorts() && done;
    return done;
}

// The order of the fields is the format: magic, version, channel, flag, filters, routing, banks,
// children, then the base class. read() takes them in the same order, so a change here needs one
// there and a new version.
bool PMidiDeviceNode::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt32(kMagic) || !stream->writeInt32(0) || !stream->writeInt8(channel_) ||
        !stream->writeBool(channelFlag_ != 0) || !stream->writeInt32(int32_t(filters_.size())))
        return false;
    for (MidiMessageFilter* filter : filters_)
        if (!archive.writeSharedObject(filter))
            return false;
    if (!stream->writeInt32(routing_.kind) || !archive.writeString(routing_.deviceName) ||
        !archive.writeString(routing_.portName) || !stream->writeInt32(routing_.index) ||
        !stream->writeInt32(int32_t(banks_.size())))
        return false;
    for (PPresetBank* bank : banks_)
        if (!archive.writeSharedObject(bank))
            return false;
    if (!stream->writeInt32(getChildCount()))
        return false;
    for (int32_t i = 0; i < getChildCount(); ++i) {
        FNode* child = getChild(i);
        if (!child || !archive.writeSharedObject(child))
            return false;
    }
    return PDeviceNode::write(archive);
}

// Restores a node and, through the archive, its whole subtree. On failure it returns at once and
// keeps what was read so far, which the destructor then releases.
bool PMidiDeviceNode::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t magic = 0, version = 0;
    if (!stream || !stream->readInt32(magic) || !stream->readInt32(version))
        return false;
    // Checked before anything is changed, so a foreign or newer record leaves the node as it was.
    if (magic != kMagic || version < 0 || version > kMaxVersion) {
        archive.noteFailure("the node record has the magic " + std::to_string(magic) + " and version " +
                            std::to_string(version));
        return false;
    }
    // Lowers the depth again on every way out of the function, including the early returns.
    struct Depth {
        Depth() { ++gNodeDepth; }
        ~Depth() { --gNodeDepth; }
    } depth;
    // Children are read by nested calls of this method, so the nesting in a file turns into stack
    // use. The limit stops a damaged or absurdly deep record before the stack runs out.
    if (gNodeDepth > kMaxDepth) {
        archive.noteFailure("the nodes nest deeper than " + std::to_string(kMaxDepth));
        return false;
    }
    int8_t channel = -1;
    bool flag = false;
    if (!stream->readInt8(channel) || !stream->readBool(flag))
        return false;
    channel_ = channel;
    channelFlag_ = flag ? 1 : 0;
    std::vector<MidiMessageFilter*> filters;
    const bool filtersRead = readList(archive, "MidiMessageFilter", filters);
    // The old filters are released and the new list is taken over before the result is tested, so
    // filters from a partial read have an owner and do not leak.
    releaseAll(filters_);
    filters_ = std::move(filters);
    if (!filtersRead)
        return false;
    // Read into a local first, so that a record breaking off in the middle does not leave the node
    // with half a routing.
    PortReference routing;
    if (!stream->readInt32(routing.kind) || !archive.readString(routing.deviceName) ||
        !archive.readString(routing.portName) || !stream->readInt32(routing.index))
        return false;
    routing_ = routing;
    std::vector<PPresetBank*> banks;
    const bool banksRead = readList(archive, "PPresetBank", banks);
    releaseAll(banks_);
    banks_ = std::move(banks);
    if (!banksRead)
        return false;
    int32_t children = 0;
    if (!stream->readInt32(children))
        return false;
    for (int32_t i = 0; i < children; ++i) {
        CmObject* object = archive.readSharedObject("PMidiDeviceNode");
        auto* child = dynamic_cast<PMidiDeviceNode*>(object);
        // A node among its own descendants would make the tree a cycle, and one already
        // placed would stand twice.
        if (child && (archive.isBeingRead(child) || child->getParent()))
            child = nullptr;
        // A refused child gives back the reference that came from the archive. Reading ends here,
        // since a tree with a missing branch would look complete.
        if (!child) {
            if (object)
                object->release();
            return false;
        }
        // On success the tree takes over the reference from the archive; on failure it is still
        // ours to release.
        if (!addChild(child)) {
            child->release();
            return false;
        }
    }
    return PDeviceNode::read(archive);
}

PMidiDeviceManager::PMidiDeviceManager() : PDevice("MIDI Device Manager") {}

// Drops an unfinished import and removes the devices, without saving them: saving belongs to
// deactivatePorts.
PMidiDeviceManager::~PMidiDeviceManager()
{
    endImport();
    // Removing from the front shortens the list by one each time. The break ends the loop if a
    // removal is refused, which would otherwise repeat without end.
    while (getDeviceCount() > 0)
        if (!removeDeviceAt(0))
            break;
}

bool PMidiDeviceManager::saveAttributes(FAttributes& attributes)
{
    for (int32_t i = 0; i < getDeviceCount(); ++i)
        if (PMidiParameterDevice* device = getDevice(i))
            attributes.appendObject("Devices", device);
    return true;
}

// A device that cannot be added is released here, because the loaded list handed its reference to
// this method.
bool PMidiDeviceManager::loadAttributes(FAttributes& attributes)
{
    for (PMidiParameterDevice* device : takeAttributeObjects<PMidiParameterDevice>(attributes, "Devices", "PMidiParameterDevice"))
        if (!addDevice(device))
            device->release();
    return true;
}

// Reads the devices into a waiting list without installing them and reports their names. Position
// i in the names given by this call is the index that installImported() expects, provided the list
// was empty before.
bool PMidiDeviceManager::beginImport(FAttributes& attributes, std::vector<CmStr>& names)
{
    // A new import replaces one that was left open.
    endImport();
    pending_ = takeAttributeObjects<PMidiParameterDevice>(attributes, "Devices", "PMidiParameterDevice");
    for (PMidiParameterDevice* device : pending_)
        names.push_back(device->getName());
    return !pending_.empty();
}

namespace {
// A setup file is outside input: it makes only the classes a device setup holds (checked by
// their bases before any factory runs).
class SetupClassFilter : public FClassFilter {
public:
    bool allows(const FClass& record) const override
    {
        for (const char* base : {"PMidiParameterDevice", "PMidiDeviceNode", "PPresetBank", "PMidiPreset", "MidiMessage",
                                 "MidiValue", "MidiMessageFilter"})
            if (record.inheritsFrom(base))
                return true;
        return false;
    }
};
} // namespace

// Reads a setup file from a stream and passes the parsed tree to the other beginImport. If the
// element cannot be parsed, the waiting list is not touched.
bool PMidiDeviceManager::beginImport(FStream& stream, std::vector<CmStr>& names)
{
    names.clear();
    // The objects read live as long as the archive: the import takes them meanwhile.
    FXmlArchive archive(&stream, false);
    // Static, so the filter outlives the archive that keeps a pointer to it.
    static const SetupClassFilter filter;
    archive.setClassFilter(&filter);
    FAttributes tree;
    return archive.parseElement("MidiDevices", tree) && beginImport(tree, names);
}

// Installs the chosen devices from the waiting list. Indices out of range and devices that cannot
// be added are skipped, and the result is true even then. The list itself stays until endImport().
bool PMidiDeviceManager::installImported(const std::vector<int32_t>& indices)
{
    for (const int32_t index : indices) {
        if (index < 0 || index >= int32_t(pending_.size()))
            continue;
        PMidiParameterDevice* device = pending_[size_t(index)];
        // Chosen twice, installed once.
        if (device->getParent())
            continue;
        device->retain(); // the pending list keeps its own
        if (!addDevice(device)) {
            device->release();
            continue;
        }
        device->activatePorts();
    }
    return true;
}

// Gives back the list's references. Devices that were installed live on through the reference
// taken for them, and the others go away here.
void PMidiDeviceManager::endImport() { releaseAll(pending_); }

// This and the following filter methods forward to the shared registry, which may not exist before
// start-up or after shut-down; they then answer with null, false or 0.
MidiStandardMessageFilter* PMidiDeviceManager::getStandardFilter(MidiMessageFilter* filter)
{
    MidiFilterRegistry* registry = MidiFilterRegistry::get();
    return registry ? registry->getStandardFilter(filter) : nullptr;
}

bool PMidiDeviceManager::addFilter(MidiStandardMessageFilter* filter)
{
    MidiFilterRegistry* registry = MidiFilterRegistry::get();
    return registry && registry->addFilter(filter);
}

int32_t PMidiDeviceManager::getFilterCount() const
{
    MidiFilterRegistry* registry = MidiFilterRegistry::get();
    return registry ? registry->getFilterCount() : 0;
}

MidiStandardMessageFilter* PMidiDeviceManager::getFilter(int32_t index) const
{
    MidiFilterRegistry* registry = MidiFilterRegistry::get();
    return registry ? registry->getFilter(index) : nullptr;
}

bool PMidiDeviceManager::filtersEqual(const MidiMessageFilter* a, const MidiMessageFilter* b)
{
    return MidiFilterRegistry::filtersEqual(a, b);
}

PMidiString* PMidiDeviceManager::makeMidiString(CmObject* const* objects, int32_t count, double time)
{
    return MidiFilterRegistry::makeMidiString(objects, count, time);
}

PMidiString* PMidiDeviceManager::buildEvents(MidiKnownMessage* const* messages, int32_t count, double time) const
{
    // A negative count is treated as none. The messages are copied as base class pointers because
    // makeMidiString takes an array of those, and an array of derived pointers cannot be passed in
    // its place.
    std::vector<CmObject*> objects(messages, messages + (count > 0 ? count : 0));
    return makeMidiString(objects.data(), int32_t(objects.size()), time);
}

PMidiParameterDevice* PMidiDeviceManager::getDevice(int32_t index) const
{
    return dynamic_cast<PMidiParameterDevice*>(getChild(index));
}

namespace {
// The studio's list flags of the manager (fixed, not listed) and of the devices it
// installs (not listed, not saved: "Midi Devices" keeps them).
constexpr uint32_t kManagerCategory = PDeviceDescription::kFixed | PDeviceDescription::kNotListed;
constexpr uint32_t kInstalledCategory = PDeviceDescription::kNotListed | PDeviceDescription::kNotSaved;

bool isListed(const PStudio& studio, const PDevice* device)
{
    for (int32_t i = 0; i < studio.getDeviceCount(); ++i)
        if (studio.getDevice(i) == device)
            return true;
    return false;
}
} // namespace

// Takes over the caller's reference on success. On failure the caller still owns the device and
// has to release it.
bool PMidiDeviceManager::addDevice(PMidiParameterDevice* device)
{
    if (!device || !addChild(device))
        return false;
    // The ports are made before the studio gets the device, since the studio may activate it at
    // once and looks for its stored connections.
    if (PMidiDeviceNode* root = device->getRoot())
        root->createPorts();
    // The studio makes the name unique among its devices, finds the device by it for
    // stored connections and, while active, activates it.
    if (PStudio* studio = PStudio::getStudio()) {
        // A second reference for the studio's list; the first one now belongs to the manager's
        // child list.
        device->retain();
        studio->addDevice(device, kInstalledCategory);
    }
    return true;
}

// Takes the device out of the manager and then out of the studio. A device the studio does not
// list has its ports deactivated here instead.
bool PMidiDeviceManager::removeDevice(PMidiParameterDevice* device)
{
    if (!device || indexOfChild(device) < 0)
        return false;
    removeChild(device);
    PStudio* studio = PStudio::getStudio();
    if (studio && isListed(*studio, device))
        studio->removeDevice(device); // deactivates it while the studio is active
    else
        device->deactivatePorts(false);
    // The reference that addDevice took over for the child list. It is given back last, because
    // the device is still used above.
    device->release();
    return true;
}

// An index out of range gives a null device, which removeDevice refuses.
bool PMidiDeviceManager::removeDeviceAt(int32_t index) { return removeDevice(getDevice(index)); }

namespace {
UTranslatedString channelText{"Channel %d"};
UTranslatedString emptyBankText{"Empty Bank"};

// "Channel %d" with the channel counted from 1; a translation is never a format string.
std::string channelName(int32_t channel)
{
    const std::string text = channelText.getText();
    const size_t at = text.find("%d");
    // Channels count from 0 inside and from 1 for the user: channel 0 becomes "Channel 1" and 15
    // becomes "Channel 16". A translation without the placeholder gets the number appended after a
    // space.
    const std::string number = std::to_string(channel + 1);
    if (at == std::string::npos)
        return text + " " + number;
    return text.substr(0, at) + number + text.substr(at + 2);
}
} // namespace

// Builds a device with a plain root and sixteen channel nodes, and installs it. An empty name, an
// empty list or a null bank is refused before anything is created.
bool PMidiDeviceManager::installChannelDevice(const char* name, const std::vector<ChannelBank>& banks)
{
    if (!name || !*name || banks.empty())
        return false;
    // Works out the bank for each channel. With the entries A for -1 and B for 9, channel 9 gets B
    // and the other fifteen get A, the first in the list.
    PPresetBank* chosen[16] = {};
    for (const ChannelBank& entry : banks) {
        if (!entry.bank)
            return false;
        // The first bank meant for a channel keeps it.
        if (entry.channel >= 0 && entry.channel < 16 && !chosen[entry.channel])
            chosen[entry.channel] = entry.bank;
    }
    auto* root = new PMidiDeviceNode(nullptr, name, nullptr, -1);
    for (int8_t channel = 0; channel < 16; ++channel) {
        PPresetBank* bank = chosen[channel] ? chosen[channel] : banks.front().bank;
        root->addChild(new PMidiDeviceNode(bank, channelName(channel).c_str(), root, channel));
    }
    // The device gets the complete tree and then all the banks, including those no channel uses,
    // so that they can be chosen from the bank menus.
    auto* device = new PMidiParameterDevice(root, name);
    for (const ChannelBank& entry : banks)
        device->addBank(entry.bank);
    return addDevice(device);
}

bool PMidiDeviceManager::newEmptyDevice(const char* name)
{
    auto* bank = new PMidiRomBank(emptyBankText.getText());
    const bool installed = installChannelDevice(name, {{bank, -1}});
    // Gives back the creator's reference. The channel nodes retained the bank when they were made,
    // so it stays alive in an installed device.
    bank->release();
    return installed;
}

// Turns each root group of a sound script into a bank and installs them as one channel device. The
// groups are read between load and unload, so the banks must be made before the script is
// unloaded.
bool PMidiDeviceManager::installScriptDevice(PSoundScript* script, const char* name)
{
    if (!script || !script->load())
        return false;
    std::vector<ChannelBank> banks;
    for (int32_t i = 0; i < script->getRootGroupCount(); ++i) {
        PSoundScriptRootGroup* root = script->getRootGroup(i);
        // The mode index serves as the channel. From 0 to 15 it gives the bank to that channel;
        // any other value just adds the bank to the device's list.
        banks.push_back({new PSoundscriptBank(*root, nullptr), root->modeIndex});
    }
    script->unload();
    if (banks.empty())
        return false;
    // A script without a script name is still installable under its device's name.
    const char* deviceName = name && *name ? name : script->scriptName.text();
    // The first name that is not empty wins: the given one, then the script's, then its device's.
    // If all are empty, the installation is refused.
    const bool installed = installChannelDevice(*deviceName ? deviceName : script->deviceName.text(), banks);
    // Gives back the references made above, whether or not the installation succeeded.
    for (const ChannelBank& entry : banks)
        entry.bank->release();
    return installed;
}

// Removes a node with everything below it while the device's ports are inactive, then activates
// them again. A root without a parent cannot be deleted this way.
bool PMidiDeviceManager::deleteNode(PMidiDeviceNode* node)
{
    FNode* parent = node ? node->getParent() : nullptr;
    if (!parent || parent->indexOfChild(node) < 0)
        return false;
    // Looked up before the removal, because a node finds its device by climbing to the root and is
    // cut off from it afterwards.
    PDevice* device = node->getDevice();
    if (device)
        device->deactivatePorts(false);
    parent->removeChild(node);
    node->release();
    if (device)
        device->activatePorts();
    return true;
}

// Stores a version, the registry's filters and then the devices. The filters come first, so that
// devices sharing them can refer to objects already written.
bool PMidiDeviceManager::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    MidiFilterRegistry* registry = MidiFilterRegistry::get();
    const int32_t filters = registry ? registry->getFilterCount() : 0;
    if (!stream || !stream->writeInt32(0) || !stream->writeInt32(filters))
        return false;
    for (int32_t i = 0; i < filters; ++i)
        if (!archive.writeSharedObject(registry->getFilter(i)))
            return false;
    if (!stream->writeInt32(getDeviceCount()))
        return false;
    for (int32_t i = 0; i < getDeviceCount(); ++i) {
        PMidiParameterDevice* device = getDevice(i);
        if (!device)
            return false;
        // The ports are inactive while the device is written. They are activated again before the
        // result is tested, so a failed write does not leave the device silent.
        device->deactivatePorts(false);
        const bool written = archive.writeSharedObject(device);
        device->activatePorts();
        if (!written)
            return false;
    }
    return true;
}

// Reads what write() stored. The filters are handed to the archive, which keeps them alive while
// the devices that refer to them are being read.
bool PMidiDeviceManager::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t version = 0, filters = 0;
    if (!stream || !stream->readInt32(version) || !stream->readInt32(filters))
        return false;
    bool complete = true;
    for (int32_t i = 0; i < filters; ++i) {
        CmObject* filter = archive.readSharedObject("MidiMessageFilter");
        if (filter)
            archive.holdObject(filter);
        else if (archive.getError() != kArchiveNoError)
            return false;
        else
            complete = false;
    }
    // A stored null among the filters does not stop the loop, but the devices are then left
    // unread, since they may refer to what is missing.
    if (!complete)
        return false;
    int32_t devices = 0;
    if (!stream->readInt32(devices))
        return false;
    for (int32_t i = 0; i < devices; ++i) {
        CmObject* object = archive.readSharedObject("PMidiParameterDevice");
        auto* device = dynamic_cast<PMidiParameterDevice*>(object);
        if (!device) {
            if (object)
                object->release();
            return false;
        }
        addDevice(device);
    }
    return true;
}

bool PMidiDeviceManager::activatePorts()
{
    // A missing or unreadable file leaves the manager without devices.
    loadDevices();
    // The studio activates the devices it lists as it activates, and those installed
    // while it is active; these come while it activates.
    PStudio* studio = PStudio::getStudio();
    if (!studio || !studio->isActive())
        for (int32_t i = 0; i < getDeviceCount(); ++i)
            if (PMidiParameterDevice* device = getDevice(i))
                device->activatePorts();
    return PDevice::activatePorts();
}

bool PMidiDeviceManager::deactivatePorts(bool flag)
{
    // Saving has to come before the removal below, or an empty list would replace the stored
    // devices.
    saveDevices();
    while (getDeviceCount() > 0)
        if (!removeDeviceAt(0))
            break;
    return PDevice::deactivatePorts(flag);
}

namespace {

PMidiDeviceManager* gStarted = nullptr; // counted
PMidiDeviceManager::PanelOpener gOpener = nullptr;

UView* openManagerPanel(int32_t, PPanelMaker*, bool)
{
    return gStarted ? gStarted->createView(PMidiDeviceManager::kSetupWindowKind) : nullptr;
}

// Recognises an open setup window by the class name of its owner.
bool isSetupWindow(const UWindow* window, const void*)
{
    auto* owner = dynamic_cast<CmObject*>(window->getOwner());
    return owner && owner->isA("PMidiDeviceSetupController");
}

} // namespace

// Returns null in the ordinary case of an open setup window too, after bringing that window to the
// front. Callers cannot take null as a failure.
UView* PMidiDeviceManager::createView(int32_t kind)
{
    if (kind != kSetupWindowKind)
        return nullptr;
    if (UDesktop* desktop = UDesktop::getDesktop())
        if (UWindow* open = desktop->findWindowIf(&isSetupWindow, nullptr)) {
            open->bringToFront();
            return nullptr;
        }
    return gOpener ? gOpener(*this) : nullptr;
}

// Hands back the previous opener, so that a caller can put it back later.
PMidiDeviceManager::PanelOpener PMidiDeviceManager::setPanelOpener(PanelOpener opener) { return std::exchange(gOpener, opener); }

namespace {
PMidiDeviceManager::MixmapMaker gMixmapMaker = nullptr;
} // namespace

PMidiDeviceNode* PMidiDeviceManager::createMixmap(const char* name) { return gMixmapMaker ? gMixmapMaker(name) : nullptr; }

void PMidiDeviceManager::setMixmapMaker(MixmapMaker maker) { gMixmapMaker = maker; }

// Creates the manager, publishes it and enters it in the studio. A second call while it is running
// changes nothing. Without a studio the manager still exists but is not listed anywhere.
bool PMidiDeviceManager::startUp()
{
    if (gStarted)
        return true;
    gStarted = new PMidiDeviceManager;
    // Published before the studio gets it: an active studio may activate it while adding it, and
    // the nodes then loaded look it up through get().
    install(gStarted);
    if (PStudio* studio = PStudio::getStudio()) {
        // One reference for the studio's list, besides the one gStarted keeps.
        gStarted->retain();
        studio->addDevice(gStarted, kManagerCategory);
        studio->addPanelMaker("MIDI Device Manager", 0, &openManagerPanel);
    }
    MidiFilterRegistry::startUp();
    return true;
}

bool PMidiDeviceManager::shutDown()
{
    if (!gStarted)
        return true;
    // Cleared before the release, so that get() cannot return a manager that is gone. If another
    // manager was installed meanwhile, that one stays.
    if (get() == gStarted)
        install(nullptr);
    gStarted->release();
    gStarted = nullptr;
    MidiFilterRegistry::shutDown();
    return true;
}

namespace {
UTranslatedString volumeText{"Volume"};
UTranslatedString panText{"Pan"};

// Kept to the exit when no shut-down empties it.
struct DefaultChannelFilters {
    ~DefaultChannelFilters() { releaseAll(list); }
    std::vector<MidiSpecificMessageFilter*> list; // counted
};

std::vector<MidiSpecificMessageFilter*>& defaultChannelFilters()
{
    // Made at the first call, so the list is ready however early other static objects ask for it.
    static DefaultChannelFilters filters;
    return filters.list;
}
} // namespace


// ------------------------------------------------------------------ the nodes' parameters

PSubMidiParameter* PMidiDeviceNode::getSubParameter(int32_t index) const
{
    std::lock_guard<std::recursive_mutex> hold(parametersLock_);
    // The pointer is returned without a reference. It is good until the mirrors are next detached,
    // which happens on each successful attachTo().
    return index >= 0 && index < getSubParameterCount() ? parameters_[size_t(index)] : nullptr;
}

void PMidiDeviceNode::detachParameters()
{
    // attachTo() calls this while it already holds the same lock, which is why the mutex is
    // recursive.
    std::lock_guard<std::recursive_mutex> hold(parametersLock_);
    for (PSubMidiParameter* parameter : parameters_) {
        // Detached before the release, so that a mirror someone else still holds no longer hangs
        // on its target.
        parameter->detach();
        parameter->release();
    }
    parameters_.clear();
}

// Decides whether a node may be bound to a target. Null and the manager mean unbinding and are
// accepted. Otherwise a channel node needs a hardware output channel and any other node a hardware
// output port; failing that, the target must be the device that has this node as its first child.
bool PMidiDeviceNode::canConnectTo(PDeviceNode* target)
{
    if (!target || target == PMidiDeviceManager::get())
        return true;
    auto* node = dynamic_cast<PMidiDeviceNode*>(target);
    // A node of a different class in this family skips the hardware test and falls through to the
    // device test below.
    if (!node || std::strcmp(node->getClassName(), getClassName()) == 0) {
        auto* hardware = dynamic_cast<PMidiParameterNode*>(findHardwareNode(target, -1));
        if (hardware && hardware->isOutputNode())
            return isChannelNode() ? hardware->isA("PMidiChannelNode") : hardware->isA("PMidiPortNode");
    }
    auto* device = dynamic_cast<PMidiParameterDevice*>(target);
    return device && device->getChildCount() > 0 && device->getChild(0) == this;
}

// Rebinds the node: the old mirrors go, new ones are made for the hardware behind the target, and
// the children follow. A refused target leaves everything as it was.
bool PMidiDeviceNode::attachTo(PDeviceNode* target)
{
    if (!target)
        target = dynamic_cast<PDeviceNode*>(getParent());
    if (!target)
        target = getDevice();
    if (!target)
        target = PMidiDeviceManager::get();
    if (!canConnectTo(target))
        return false;
    std::unique_lock<std::recursive_mutex> hold(parametersLock_);
    // Done even if no hardware is found below, in which case the node ends up without mirrors,
    // that is, unbound.
    detachParameters();
    auto* hardware = dynamic_cast<PMidiParameterNode*>(findHardwareNode(target, getParameterChannel()));
    for (int32_t i = 0; hardware && i < getParameterFilterCount(); ++i) {
        MidiSpecificMessageFilter* filter = getParameterFilter(i);
        if (!filter)
            continue;
        // Several nodes can mirror one hardware parameter, so an existing one for the filter is
        // reused before a new one is added.
        PMidiParameter* parameter = hardware->findParameter(filter);
        if (!parameter)
            parameter = hardware->addParameter(filter);
        if (!parameter)
            continue;
        auto* mirror = new PSubMidiParameter(filter, parameter);
        mirror->followTarget();
        parameters_.push_back(mirror);
    }
    // The lock is given up before the children are bound, so that this node's lock is not held
    // while the children take theirs.
    hold.unlock();
    for (int32_t i = getChildCount() - 1; i >= 0; --i) {
        auto* child = dynamic_cast<PMidiDeviceNode*>(getChild(i));
        if (!child)
            continue;
        // Unbound from the hardware, the children are too (a child could not be bound to
        // an unbound node and would keep mirroring the hardware).
        if (target == PMidiDeviceManager::get()) {
            child->attachTo(target);
            continue;
        }
        if (!isChannelNode() && child->isChannelNode()) {
            // The hardware this node was just bound to answers first: a node not yet wired
            // through its port has none behind it of its own.
            PDeviceNode* behind = findHardwareNode(target, child->getChannel());
            if (!behind)
                behind = findHardwareNode(this, child->getChannel());
            child->attachTo(behind ? behind : this);
        } else {
            child->attachTo(this);
        }
    }
    return true;
}

// Translates an event from a mirror's tag and value into those of the hardware parameter it
// follows, writing both back through the arguments. False means there is nothing to translate to.
bool PMidiDeviceNode::processParameterEvent(int32_t& tag, double& normalized)
{
    std::lock_guard<std::recursive_mutex> hold(parametersLock_);
    PSubMidiParameter* mirror = nullptr;
    for (PSubMidiParameter* parameter : parameters_)
        if (parameter->getTag() == tag)
            mirror = parameter;
    PMidiParameter* target = mirror ? mirror->getTarget() : nullptr;
    MidiMessageFilter* targetFilter = target ? target->getFilter() : nullptr;
    if (!targetFilter || !mirror->getFilter())
        return false;
    tag = target->getTag();
    MidiKnownMessage* message = targetFilter->createMessage();
    if (!message)
        return false;
    const MidiValue* t = targetFilter->getMainValue(0);
    const MidiValue* o = mirror->getFilter()->getMainValue(0);
    if (t) {
        // The value is first written in the target's own range, so the message is complete even if
        // the mirror adds nothing: 0.5 on a slot of 0 to 127 writes 63.
        const float n = float(normalized), tm = float(t->getMin()), tM = float(t->getMax());
        t->writeTo(*message, int32_t(std::trunc(n * (tM - tm) + tm)));
    }
    if (t && o) {
        // The mirror's slot is written second, so it wins where both slots cover the same part of
        // the message. A switch writes its maximum when fully on and otherwise leaves the message
        // as it is.
        if (mirror->isSwitch()) {
            if (normalized == 1.0)
                o->writeTo(*message, int32_t(o->getMax()));
        } else {
            o->writeTo(*message, int32_t(std::trunc(float(normalized) * float(o->getMax()))));
        }
        int32_t v = 0;
        // What the target reads from the finished message becomes the new value. If both slots are
        // the same one of 0 to 127, an input of 0.5 is stored as 63 and comes back as 63/127,
        // about 0.496.
        t->readFrom(*message, v);
        normalized = t->getMax() != 0 ? double(v) / double(t->getMax()) : 0.0;
    }
    message->release();
    return true;
}

// Sends the event to the hardware node that owns the mirrored parameter. Tags without a usable
// mirror go to the base class.
void PMidiDeviceNode::playAutomation(int32_t tag, double time, double normalized)
{
    std::lock_guard<std::recursive_mutex> hold(parametersLock_);
    if (!processParameterEvent(tag, normalized))
        return PDeviceNode::playAutomation(tag, time, normalized);
    // The tag is the target's by now, no longer the mirror's, so the search compares targets. The
    // first one with a node plays the event and ends the search.
    for (PSubMidiParameter* parameter : parameters_)
        if (PMidiParameter* target = parameter->getTarget(); target && target->getTag() == tag)
            if (PMidiParameterNode* node = target->getNode()) {
                node->playAutomation(tag, time, normalized);
                return;
            }
}

// ------------------------------------------------------------ default channel parameters

namespace {
// Emptied by the shut-down hook, else at the process's end.
struct DefaultChannelParamsList {
    ~DefaultChannelParamsList() { releaseAll(list); }
    std::vector<PMidiDefaultChannelParams*> list; // counted
};

std::vector<PMidiDefaultChannelParams*>& defaultChannelParams()
{
    static DefaultChannelParamsList params;
    return params.list;
}
UTranslatedString defaultParamsText{"Default MIDI Channel Strings"};
} // namespace

PMidiDefaultChannelParams::PMidiDefaultChannelParams(int8_t channel)
    : PMidiDeviceNode(nullptr, defaultParamsText.getText(), nullptr, channel), channel_(channel)
{
}

// Binding to the manager releases the mirrors, as there is no hardware behind it. The second step
// does the same when no manager is installed any more.
PMidiDefaultChannelParams::~PMidiDefaultChannelParams()
{
    if (PMidiDeviceManager* manager = PMidiDeviceManager::get())
        attachTo(manager);
    detachParameters();
}

// The filters come from the manager's shared default list and not from the node's own, so all
// channels get the same parameters.
int32_t PMidiDefaultChannelParams::getParameterFilterCount() const { return PMidiDeviceManager::getDefaultChannelFilterCount(); }

MidiSpecificMessageFilter* PMidiDefaultChannelParams::getParameterFilter(int32_t index) const
{
    return PMidiDeviceManager::getDefaultChannelFilter(index);
}

// Binds the default parameters to a hardware node, making them first if the node is a channel and
// default filters exist. The result is true in all cases, even when nothing was bound.
bool PMidiDeviceManager::attachDefaultChannelParams(PMidiParameterNode* node, PMidiDefaultChannelParams* existing)
{
    if (!node)
        return true;
    auto* channel = dynamic_cast<PMidiChannelNode*>(node);
    if (!existing && channel && getDefaultChannelFilterCount() > 0) {
        existing = new PMidiDefaultChannelParams(channel->getChannel());
        // The list takes over the reference from the creation.
        defaultChannelParams().push_back(existing);
    }
    if (existing && !existing->attachTo(node)) {
        auto& list = defaultChannelParams();
        // Parameters that could not be bound are dropped. An object that is not in the list is
        // left alone, because its reference belongs to someone else.
        if (auto at = std::find(list.begin(), list.end(), existing); at != list.end()) {
            list.erase(at);
            existing->release();
        }
    }
    return true;
}

int32_t PMidiDeviceManager::getDefaultChannelParamsCount() { return int32_t(defaultChannelParams().size()); }

PMidiDefaultChannelParams* PMidiDeviceManager::getDefaultChannelParams(int32_t index)
{
    const auto& list = defaultChannelParams();
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)] : nullptr;
}

// Builds the default filters anew. Clearing first means that a second call replaces them and does
// not double them.
bool PMidiDeviceManager::makeDefaultChannelFilters()
{
    clearDefaultChannelFilters();
    struct Default {
        int32_t controller;
        UTranslatedString& name;
        int32_t identifier;
        int32_t value;
    };
    // In the MIDI standard controller 7 is the channel volume and controller 10 the pan position.
    const Default defaults[] = {{7, volumeText, midi_catalogue::kVolumeTag, 127},
                                {10, panText, midi_catalogue::kPanTag, 63}};
    bool made = true;
    for (const Default& entry : defaults) {
        MidiStandardMessageFilter* standard = midi_catalogue::getController(entry.controller);
        // A controller the catalogue lacks is skipped and makes the result false, but the other
        // one is still made.
        if (!standard) {
            made = false;
            continue;
        }
        defaultChannelFilters().push_back(
            new MidiSpecificMessageFilter(standard, entry.name.getText(), entry.identifier, entry.value));
    }
    return made;
}

bool PMidiDeviceManager::clearDefaultChannelFilters()
{
    // The parameters go before the filters, because their mirrors were made from these filters.
    releaseAll(defaultChannelParams());
    releaseAll(defaultChannelFilters());
    return true;
}

int32_t PMidiDeviceManager::getDefaultChannelFilterCount() { return int32_t(defaultChannelFilters().size()); }

MidiSpecificMessageFilter* PMidiDeviceManager::getDefaultChannelFilter(int32_t index)
{
    const auto& filters = defaultChannelFilters();
    return index >= 0 && size_t(index) < filters.size() ? filters[size_t(index)] : nullptr;
}

// Writes the manager into memory and returns the bytes, to be compared with an earlier state. They
// are empty if writing failed. Since it uses write(), each device's ports are briefly deactivated.
std::vector<uint8_t> PMidiDeviceManager::storedForm()
{
    auto* stream = new FMemoryStream;
    std::vector<uint8_t> bytes;
    {
        // The inner block ends the archive's life before the stream it works on is released.
        FBinaryArchive archive(stream, true);
        if (write(archive))
            bytes.assign(stream->getBuffer(), stream->getBuffer() + stream->getSize());
    }
    stream->release();
    return bytes;
}

bool PMidiDeviceManager::loadDevices()
{
    const bool loaded = FBinaryArchive::loadFile(kFileName, this);
    // Taken after a failed load as well. A file that could not be read is therefore not
    // overwritten on leaving, as long as the devices have not changed.
    saved_ = storedForm();
    return loaded;
}

bool PMidiDeviceManager::saveDevices()
{
    // What the file holds already is not written again: a run that changed nothing (every
    // command line job) neither syncs a file nor puts back a list another program saved since.
    std::vector<uint8_t> now = storedForm();
    // An empty form means that writing to memory failed. It must not pass for unchanged, even if
    // the remembered form is empty too.
    if (!now.empty() && now == saved_)
        return true;
    if (!FBinaryArchive::saveFile(kFileName, this))
        return false;
    // Remembered once the file has been written, so that a failed save is tried again next time.
    saved_ = std::move(now);
    return true;
}

// Pairs with the release store in install(): a thread that sees the pointer also sees the fully
// constructed manager.
PMidiDeviceManager* PMidiDeviceManager::get() { return gManager.load(std::memory_order_acquire); }

void PMidiDeviceManager::install(PMidiDeviceManager* manager) { gManager.store(manager, std::memory_order_release); }

void registerMidiDeviceManagerClasses()
{
    // Made by the device manager only.
    registerClass<PMidiParameter>(FShared::classRecord(), nullptr);
    // The classes with a factory can be made by name, which reading an archive depends on.
    registerClass<PMidiDeviceNode>(PDeviceNode::classRecord(), &createDefaultInstance<PMidiDeviceNode>);
    registerClass<PMidiDefaultChannelParams>(PMidiDeviceNode::classRecord(), &createDefaultInstance<PMidiDefaultChannelParams>);
    registerSubMidiParameterClasses();
    registerClass<PMidiDeviceManager>(PDevice::classRecord(), &createDefaultInstance<PMidiDeviceManager>);
    // After the catalogue's hook, which names no predecessor.
    static FInitializer start(&PMidiDeviceManager::startUp, "PMidiDeviceManager", "MidiSimpleMessageFilter", FHookScope::kProgram);
    static FTerminator end(&PMidiDeviceManager::shutDown, "PMidiDeviceManager", FHookScope::kProgram);
    // Runs after the manager's start-up, which it names as its predecessor. The hooks are static,
    // so they outlast this function and are created once even if it is called again.
    static FInitializer defaults(&PMidiDeviceManager::makeDefaultChannelFilters, "PMidiDefaultChannelParams",
                                 "PMidiDeviceManager", FHookScope::kProgram);
    static FTerminator defaultsEnd(&PMidiDeviceManager::clearDefaultChannelFilters, "PMidiDefaultChannelParams", FHookScope::kProgram);
}

} // namespace lumetra
