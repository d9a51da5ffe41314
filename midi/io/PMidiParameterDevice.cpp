/*
 * Stands between the studio and a tree of device nodes: an event arriving at an input leaves by
 * the output of the same index, and thru and flush messages go on to the hardware port connected
 * to an output. The first child is the root node, which creates and connects the ports on
 * activation and supplies the views. The device also keeps a counted list of preset banks, and
 * removing one replaces it in the nodes that use it. Device and root share one name, and a rename
 * runs through the root and the ports. Reading takes the parts of a record in the order in which
 * write puts them.
 */
#include "midi/io/PMidiParameterDevice.h"

#include <algorithm>
#include <string>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PPresetBank.h"
#include "devices/core/PStudio.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/controls/UDialog.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "midi/devicemanager/AttributeObjects.h"
#include "persistence/attributes/FAttributes.h"
#include "midi/io/PMidiDeviceManager.h"

namespace lumetra {

namespace {

constexpr const char* kNodeText = "Midi Device";

// Node before children.
template <class Visit>
void walk(PMidiDeviceNode* node, Visit visit)
{
    visit(node);
    for (int32_t i = 0; i < node->getChildCount(); ++i)
        if (auto* child = dynamic_cast<PMidiDeviceNode*>(node->getChild(i)))
            walk(child, visit);
}

} // namespace

intptr_t PParamDeviceInput::flushEvents(CmObject* source)
{
    // A flush goes to every output, whatever its index, unlike an event, which takes the one
    // output that matches its input.
    if (PDevice* device = getOwner())
        for (int32_t i = 0; i < device->getNumOutputs(); ++i)
            if (PPort* output = device->getOutput(i))
                output->flushEvents(source);
    return reinterpret_cast<intptr_t>(source);
}

bool PParamDeviceInput::attach(PPort* port)
{
    // Connecting something to an input is the moment at which missing hardware connections are
    // looked for. That may open the setup window, but the attachment goes ahead either way.
    if (auto* device = dynamic_cast<PMidiParameterDevice*>(getOwner()))
        device->checkOutputsConnected();
    return PMidiInput::attach(port);
}

PMidiParameterDevice::PMidiParameterDevice() : PDevice(kNodeText) {}

PMidiParameterDevice::PMidiParameterDevice(PMidiDeviceNode* root, const char* name) : PDevice(name)
{
    // Without a root the device has no child, and getRoot gives null until read or loadAttributes
    // brings one.
    if (root) {
        addChild(root);
        root->setDevice(this);
    }
}

PMidiParameterDevice::~PMidiParameterDevice()
{
    // Gives back the reference behind each list entry: the one taken in addBank, or the one handed
    // over when the bank was read or loaded.
    for (PPresetBank* bank : banks_)
        bank->release();
}

PMidiDeviceNode* PMidiParameterDevice::getRoot() const
{
    return getChildCount() > 0 ? dynamic_cast<PMidiDeviceNode*>(getChild(0)) : nullptr;
}

PPresetBank* PMidiParameterDevice::getBank(int32_t index) const
{
    return index >= 0 && index < int32_t(banks_.size()) ? banks_[size_t(index)] : nullptr;
}

bool PMidiParameterDevice::addBank(PPresetBank* bank)
{
    if (!bank)
        return false;
    // The list takes a reference of its own, so the caller keeps the one it has.
    bank->retain();
    banks_.push_back(bank);
    return true;
}

bool PMidiParameterDevice::removeBank(PPresetBank* bank)
{
    auto found = std::find(banks_.begin(), banks_.end(), bank);
    if (!bank || found == banks_.end())
        return false;
    // Erased before the nodes are walked, so that getBank(0) gives a bank that stays. With banks A
    // and B, removing A moves its nodes to B; removing the only bank gives null.
    banks_.erase(found);
    if (PMidiDeviceNode* root = getRoot()) {
        PPresetBank* first = getBank(0);
        walk(root, [&](PMidiDeviceNode* node) {
            if (node->getPresetBank(0) != bank)
                return;
            // A device left without banks leaves its nodes without one.
            if (!node->replaceCurrentBank(first))
                node->removeBank(bank);
        });
    }
    // Released last, because the walk still compares with the bank and passes it to the nodes.
    bank->release();
    return true;
}

void PMidiParameterDevice::setName(const char* text)
{
    // In a studio a null name is ignored; without one it becomes the empty name.
    if (!text && PStudio::getStudio())
        return;
    // A copy, because the old name's length is needed after the device has taken the new one.
    const CmStr old = getName();
    PDevice::setName(text ? text : "");
    const CmStr now = getName();
    if (PMidiDeviceNode* root = getRoot())
        root->setName(now.text());
    PStudio* studio = PStudio::getStudio();
    auto rename = [&](PPort* port) {
        if (!port)
            return;
        FMessage device("DeviceWasRenamed");
        device.setObject("DeviceName", new CmString(now), 1);
        port->forwardMessage(&device);
        const CmStr& portName = port->getPortName();
        // The port name is taken to begin with the old device name, and that many characters are
        // replaced. Renaming "Synth" to "Piano" cuts 5 from "Synth In 1" and gives "Piano In 1".
        // The minimum keeps the cut inside a shorter port name: "Syn" is cut at 3 and becomes
        // "Piano".
        const int32_t cut = std::min(old.length(), portName.length());
        std::string renamed = std::string(now.text()) + std::string(portName.text() + cut);
        if (studio)
            studio->renamePort(port, renamed.c_str());
        else
            port->setPortName(renamed.c_str());
        FMessage named("PortWasRenamed");
        named.setObject("PortName", new CmString(renamed.c_str()), 1);
        port->forwardMessage(&named);
    };
    for (int32_t i = 0; i < getNumOutputs(); ++i)
        rename(getOutput(i));
    for (int32_t i = 0; i < getNumInputs(); ++i)
        rename(getInput(i));
}

PMidiDeviceNode* PMidiParameterDevice::findNodeForPort(const PPort* port, int32_t channel) const
{
    PMidiDeviceNode* root = getRoot();
    return root && port ? root->findNodeForPort(port, channel) : nullptr;
}

PMidiDeviceNode* PMidiParameterDevice::getPortLevelRoot() const
{
    PMidiDeviceNode* root = getRoot();
    return root && root->isPortLevel() ? root : nullptr;
}

namespace {
UTranslatedString setupText{"Setup"};

bool hasTitle(const UWindow* window, const void* title)
{
    // The title arrives as an untyped pointer because the window search passes its argument
    // through unchanged.
    return window->getName().compare(static_cast<const char*>(title)) == 0;
}
} // namespace

void PMidiParameterDevice::checkOutputsConnected()
{
    bool connected = true;
    // One unconnected output is enough to ask for the setup. Outputs of another class are not
    // looked at, and a device without outputs counts as connected.
    for (int32_t i = 0; i < getNumOutputs(); ++i)
        if (auto* output = dynamic_cast<PParamDeviceOutput*>(getOutput(i)); output && output->isConnected() <= 0)
            connected = false;
    UDesktop* desktop = UDesktop::getDesktop();
    if (connected || !desktop)
        return;
    const std::string title = std::string(getName().text()) + " " + setupText.getText();
    // The title identifies the window, so a further attach brings the open one to the front and
    // does not add a second.
    if (UWindow* open = desktop->findWindowIf(&hasTitle, title.c_str())) {
        open->show();
        open->bringToFront();
        return;
    }
    UView* panel = createView(PMidiDeviceNode::kSetupPanelKind);
    if (!panel)
        return;
    const URect& frame = panel->getFrame();
    // A panel window, which lists itself with the controller.
    auto* window = new UPanel(URect(100, 100, 100 + frame.getWidth(), 100 + frame.getHeight()), UWindow::kStyleCloseBox,
                              title.c_str());
    // The panel's size sets the window's and its position is dropped: a panel of 350 by 200 gives
    // a window from (100, 100) to (450, 300), with the panel at its origin.
    panel->setFrame(URect(0, 0, frame.getWidth(), frame.getHeight()), false);
    window->addChild(panel); // the window takes over the reference
    window->show();
}

UView* PMidiParameterDevice::createView(int32_t kind)
{
    PMidiDeviceNode* root = getRoot();
    return root ? root->createView(kind) : nullptr;
}

bool PMidiParameterDevice::activatePorts()
{
    if (PMidiDeviceNode* root = getRoot()) {
        // The ports must exist before the nodes can connect them, and both steps come before
        // PDevice activates the port lists.
        root->createPorts();
        root->connect();
    }
    return PDevice::activatePorts();
}

bool PMidiParameterDevice::deactivatePorts(bool flag)
{
    // The reverse order of activation: the nodes let go of their connections while the ports are
    // still active.
    if (PMidiDeviceNode* root = getRoot())
        root->disconnect();
    return PDevice::deactivatePorts(flag);
}

bool PMidiParameterDevice::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->is("ConnectMidiThru") || message->is("DisconnectMidiThru")) {
        auto* input = dynamic_cast<PMidiInput*>(message->getObject("Input"));
        if (!input)
            return false;
        for (int32_t i = 0; i < getNumOutputs(); ++i) {
            auto* output = dynamic_cast<PParamDeviceOutput*>(getOutput(i));
            // Outputs of another index or without a connection are passed over and the search goes
            // on.
            if (!output || output->getIndex() != input->getInputIndex() || output->isConnected() <= 0)
                continue;
            PPort* hardware = output->getConnection(0);
            PDevice* owner = hardware ? hardware->getOwner() : nullptr;
            if (!owner)
                return false;
            // The request is redirected: "Input" now names the hardware port, and the device that
            // owns that port makes or breaks the thru connection. The sender's own message object
            // is changed, so it holds the hardware port afterwards.
            message->setObject("Input", hardware, 0);
            return owner->handleMessage(message);
        }
        return false;
    }
    // Counts as handled whatever the nodes answer.
    if (message->is("DeviceWasRenamed") || message->is("PortWasRenamed")) {
        for (int32_t i = 0; i < getChildCount(); ++i)
            if (auto* node = dynamic_cast<PMidiDeviceNode*>(getChild(i)))
                node->handleMessage(message);
        return true;
    }
    if (message->is("Flush Track")) {
        // Goes on to the first connection of each connected output; further connections of the
        // same output do not get it.
        for (int32_t i = 0; i < getNumOutputs(); ++i)
            if (auto* output = dynamic_cast<PParamDeviceOutput*>(getOutput(i)); output && output->isConnected() > 0)
                if (PPort* hardware = output->getConnection(0))
                    hardware->handleMessage(message);
        return true;
    }
    return PDevice::handleMessage(message);
}

void PMidiParameterDevice::handleMidiEvent(int32_t inputIndex, PMidiEvent* event)
{
    if (!event)
        return;
    // The first output with the input's index takes the event and ends the search. An event whose
    // index has no output is dropped.
    for (int32_t i = 0; i < getNumOutputs(); ++i)
        if (auto* output = dynamic_cast<PParamDeviceOutput*>(getOutput(i)); output && output->getIndex() == inputIndex) {
            output->sendEvent(event);
            return;
        }
}

bool PMidiParameterDevice::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    PMidiDeviceNode* root = getRoot();
    // The order is magic, version 0, root, the node part, the number of banks, then the banks;
    // read depends on it. The node part is PDeviceNode's, so nothing of PDevice's own is stored. A
    // device without a root cannot be written.
    if (!stream || !root || !stream->writeInt32(kMagic) || !stream->writeInt32(0) || !archive.writeSharedObject(root) ||
        !PDeviceNode::write(archive) || !stream->writeInt32(int32_t(banks_.size())))
        return false;
    for (PPresetBank* bank : banks_)
        if (!archive.writeSharedObject(bank))
            return false;
    return true;
}

bool PMidiParameterDevice::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t magic = 0, version = 0;
    if (!stream || !stream->readInt32(magic) || !stream->readInt32(version))
        return false;
    // Checked before any object is read, since a foreign record would give the later reads no
    // meaning.
    if (magic != kMagic || version < 0 || version > kMaxVersion) {
        archive.noteFailure("the device record has the magic " + std::to_string(magic) + " and version " +
                            std::to_string(version));
        return false;
    }
    CmObject* object = archive.readSharedObject("PMidiDeviceNode");
    auto* root = dynamic_cast<PMidiDeviceNode*>(object);
    if (!root) {
        // An object of another class still came with a reference, which has to be given back.
        if (object)
            object->release();
        return false;
    }
    // PDevice's version is called directly, because the override in this class would also rename
    // the ports and send rename messages. The root then takes the name as the device holds it.
    PDevice::setName(root->getName().text());
    root->setName(getName().text());
    root->setDevice(this);
    addChild(root);
    if (!PDeviceNode::read(archive))
        return false;
    // The record's own name is the root's.
    PDevice::setName(root->getName().text());
    int32_t count = 0;
    if (!stream->readInt32(count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        // The reference that comes with a bank passes straight to the list, so there is no retain
        // as in addBank.
        CmObject* read = archive.readSharedObject("PPresetBank");
        if (auto* bank = dynamic_cast<PPresetBank*>(read))
            banks_.push_back(bank);
        else if (read)
            read->release();
        else if (archive.getError() != kArchiveNoError)
            return false; // a damaged record; a stored null is skipped
    }
    return true;
}

bool PMidiParameterDevice::saveAttributes(FAttributes& attributes)
{
    // The banks are appended even when the node part fails; the result reports the node part
    // alone.
    const bool node = PDeviceNode::saveAttributes(attributes);
    for (PPresetBank* bank : banks_)
        attributes.appendObject("Banks", bank);
    return node;
}

bool PMidiParameterDevice::loadAttributes(FAttributes& attributes)
{
    // As in read, the references taken from the attributes become the list's own.
    for (PPresetBank* bank : takeAttributeObjects<PPresetBank>(attributes, "Banks", "PPresetBank"))
        banks_.push_back(bank);
    if (!PDeviceNode::loadAttributes(attributes))
        return false;
    // The root came back with the node part and does not yet know its device, so the link that the
    // constructor makes is made here.
    if (PMidiDeviceNode* root = getRoot())
        root->setDevice(this);
    return true;
}

void registerMidiParameterDeviceClasses()
{
    // Both classes have a factory, so they can be made by name.
    registerClass<PParamDeviceInput>(PMidiInput::classRecord(), &createDefaultInstance<PParamDeviceInput>);
    registerClass<PMidiParameterDevice>(PDevice::classRecord(), &createDefaultInstance<PMidiParameterDevice>);
}

} // namespace lumetra
