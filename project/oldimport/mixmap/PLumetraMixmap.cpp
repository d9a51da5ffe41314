/*
 * Builds, stores and shows a tree of mixer maps. An import asks the root for nodes by port,
 * channel and map number through findOrCreate, fills them with controls and labels, and calls
 * finish, which tidies bottom-up and then hands the port nodes to the device manager. Labels are
 * counted references that move between nodes without a new count, while the panel window is an
 * uncounted pointer kept valid by a dependency. Window work goes through one shared service
 * pointer that may be null. Each read takes the fields in the order its write put them.
 */
#include "project/oldimport/mixmap/PLumetraMixmap.h"

#include <algorithm>
#include <string>

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "midi/io/PMidiParameterDevice.h"
#include "ui/controls/UValue.h" // the value objects, which live below the UI

namespace lumetra {

namespace {

// Stored lists of labels hold no more than this.
constexpr int32_t kMaxObjects = 65536;

// Null and "" both give no object, so an absent text is a null pointer and costs a single 0 byte
// in the archive.
UStringValue* textValue(const char* text) { return text && *text ? new UStringValue(text) : nullptr; }

// Makes a separate value object, so that a copy and its source each release their own.
UStringValue* copyText(const UStringValue* text) { return text ? new UStringValue(text->getText().text()) : nullptr; }

const char* textOf(const UStringValue* text) { return text ? text->getText().text() : ""; }

// 1 and the text, or 0.
bool writeOptionalText(FArchive& archive, UStringValue* text)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt8(text ? 1 : 0))
        return false;
    return !text || text->write(archive);
}

bool readOptionalText(FArchive& archive, UStringValue*& text)
{
    FByteStream* stream = archive.getStream();
    int8_t present = 0;
    if (!stream || !stream->readInt8(present))
        return false;
    // Reading into an object that already has a text replaces it. The pointer is cleared at once,
    // so a failure further down leaves null and not a released object for the destructor.
    if (text) {
        text->release();
        text = nullptr;
    }
    if (present == 0)
        return true;
    // Any flag but 0 or 1 means the stream is out of step, and reading on would take unrelated
    // bytes as text.
    if (present != 1) {
        archive.noteFailure("the text flag is " + std::to_string(present));
        return false;
    }
    // The owner's pointer is set before the read, so a text that fails halfway is still released
    // by the owner's destructor.
    text = new UStringValue;
    return text->read(archive);
}

} // namespace

// ---- MixmapFrame

MixmapFrame MixmapFrame::united(const MixmapFrame& o) const
{
    // Without the two empty checks a default frame at 0,0 would pull the result to the origin.
    // With both filled, (0,0,10,10) and (20,5,30,8), as left, top, right, bottom, give
    // (0,0,30,10), the gap between them included.
    if (o.isEmpty())
        return *this;
    if (isEmpty())
        return o;
    return MixmapFrame(std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                       std::max(bottom, o.bottom));
}

bool MixmapFrame::write(FByteStream& stream) const
{
    return stream.writeInt32(top) && stream.writeInt32(left) && stream.writeInt32(bottom) && stream.writeInt32(right);
}

bool MixmapFrame::read(FByteStream& stream)
{
    // Read into locals first, so a short stream leaves the frame as it was. The stream has top
    // before left, while the constructor takes left first.
    int32_t t = 0, l = 0, b = 0, r = 0;
    if (!stream.readInt32(t) || !stream.readInt32(l) || !stream.readInt32(b) || !stream.readInt32(r))
        return false;
    *this = MixmapFrame(l, t, r, b);
    return true;
}

// ---- MixmapLabel

MixmapLabel::MixmapLabel(const char* text, const MixmapFrame& frame, int32_t flags, int32_t background, int8_t alignment)
    : flags_(flags), alignment_(alignment), background_(background), frame_(frame), text_(textValue(text))
{
}

// The text is duplicated, not shared, because each label's destructor releases its own.
MixmapLabel::MixmapLabel(const MixmapLabel& other)
    : FShared(other), flags_(other.flags_), alignment_(other.alignment_), background_(other.background_),
      frame_(other.frame_), text_(copyText(other.text_))
{
}

MixmapLabel::~MixmapLabel()
{
    if (text_)
        text_->release();
}

const char* MixmapLabel::getText() const { return textOf(text_); }

// The chain stops at the first failed write. A change of order or width here must be made in read
// too, since the fields carry no tags.
bool MixmapLabel::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt32(flags_) && stream->writeInt8(alignment_) && stream->writeInt32(background_) &&
           frame_.write(*stream) && writeOptionalText(archive, text_);
}

bool MixmapLabel::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->readInt32(flags_) && stream->readInt8(alignment_) && stream->readInt32(background_) &&
           frame_.read(*stream) && readOptionalText(archive, text_);
}

// ---- MixmapMessageFilter

MixmapMessageFilter::MixmapMessageFilter(MidiStandardMessageFilter* message, const char* name, int32_t identifier,
                                         int32_t kind, uint32_t colour, const MixmapFrame& frame, const char* lowText,
                                         const char* highText, int32_t flags, int32_t restValue,
                                         MidiChecksum* checksum)
    : MidiSpecificMessageFilter(message, name, identifier, restValue, checksum), frame_(frame),
      low_(textValue(lowText)), high_(textValue(highText)), kind_(kind), flags_(flags), colour_(colour)
{
}

// The base copies the message part; the two end texts are duplicated because each control releases
// its own.
MixmapMessageFilter::MixmapMessageFilter(const MixmapMessageFilter& other)
    : MidiSpecificMessageFilter(other), frame_(other.frame_), low_(copyText(other.low_)),
      high_(copyText(other.high_)), kind_(other.kind_), flags_(other.flags_), colour_(other.colour_)
{
}

MixmapMessageFilter::~MixmapMessageFilter()
{
    if (low_)
        low_->release();
    if (high_)
        high_->release();
}

const char* MixmapMessageFilter::getLowText() const { return textOf(low_); }
const char* MixmapMessageFilter::getHighText() const { return textOf(high_); }

// The map's own fields come before the specific filter's data, so the base call has to stay last
// here and in read.
bool MixmapMessageFilter::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && frame_.write(*stream) && writeOptionalText(archive, low_) && writeOptionalText(archive, high_) &&
           stream->writeInt32(kind_) && stream->writeInt32(flags_) && MidiSpecificMessageFilter::write(archive);
}

bool MixmapMessageFilter::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && frame_.read(*stream) && readOptionalText(archive, low_) && readOptionalText(archive, high_) &&
           stream->readInt32(kind_) && stream->readInt32(flags_) && MidiSpecificMessageFilter::read(archive);
}

// ---- PLumetraMixmap

PLumetraMixmap::PLumetraMixmap(const char* name, int8_t port, int8_t channel, int8_t map)
    // Channel nodes are the device node's channel nodes, so their parameters go out on it.
    : PMidiDeviceNode(nullptr, name, nullptr, map < 0 ? channel : int8_t(-1)), port_(port), channel_(channel),
      map_(map)
{
}

PLumetraMixmap::~PLumetraMixmap()
{
    // The panel's controls show this node's parameters: it goes with the node.
    if (CmObject* panel = panel_) {
        // The link is cut before the window closes, so a notice sent while closing cannot reach a
        // node that is being destroyed. The local pointer is needed because forgetPanel clears
        // panel_.
        forgetPanel();
        if (MixmapPanelService* service = getPanelService())
            service->closePanel(panel);
    }
    for (MixmapLabel* label : objects_)
        label->release();
}

namespace {
// Shared by all nodes and not owned. It is null until the window layer sets it, so each use has to
// test it.
MixmapPanelService* gPanelService = nullptr;
}

void PLumetraMixmap::setPanelService(MixmapPanelService* service) { gPanelService = service; }

MixmapPanelService* PLumetraMixmap::getPanelService() { return gPanelService; }

// Null has more than one meaning here: there is no window layer, the open panel was merely brought
// to the front, or none could be made. A caller must not take it as a failure.
UView* PLumetraMixmap::createView(int32_t kind)
{
    if (kind != kPanelKind)
        return PMidiDeviceNode::createView(kind);
    MixmapPanelService* service = getPanelService();
    if (!service)
        return nullptr;
    if (panel_) {
        service->bringToFront(panel_);
        return nullptr;
    }
    return service->openPanel(*this);
}

void PLumetraMixmap::setPanel(CmObject* window)
{
    // Setting the same window again must not add the node as its dependent a second time.
    if (window == panel_)
        return;
    forgetPanel();
    panel_ = window;
    if (panel_)
        panel_->addDependent(this);
}

// Undoes setPanel without closing the window. The pointer is cleared before the dependency is
// removed, so anything that calls back into the node meanwhile finds no panel.
void PLumetraMixmap::forgetPanel()
{
    if (!panel_)
        return;
    CmObject* panel = panel_;
    panel_ = nullptr;
    panel->removeDependent(this);
}

void PLumetraMixmap::panelLeftOpen(const MixmapFrame& at)
{
    // Cut the link first: a later gone notice from the window would otherwise clear panelStored_
    // and lose the wish to reopen.
    forgetPanel();
    panelFrame_ = at;
    panelStored_ = true;
}

void PLumetraMixmap::update(CmObject* sender, int32_t hint)
{
    // Notices from the panel end here whatever their hint; those from any other sender go to the
    // device node.
    if (sender && sender == panel_) {
        if (hint == kPanelGoneHint) {
            // Closed by the user: no panel was open when the setup is stored next.
            forgetPanel();
            panelStored_ = false;
        }
        return;
    }
    PMidiDeviceNode::update(sender, hint);
}

void PLumetraMixmap::connect()
{
    PMidiDeviceNode::connect();
    MixmapPanelService* service = getPanelService();
    // Reopens only with a stored, non-empty frame, no panel already open and a window layer
    // present.
    if (panelStored_ && !panelFrame_.isEmpty() && !panel_ && service)
        service->reopenPanel(*this, panelFrame_);
}

bool PLumetraMixmap::attachTo(PDeviceNode* target)
{
    const bool attached = PMidiDeviceNode::attachTo(target);
    // A panel shows its node's controls and those of the maps below it.
    MixmapPanelService* service = getPanelService();
    // Walks from this node up to the first parent that is not a mixer map. A panel open on an
    // ancestor also shows this node's controls, so it has to be bound again too.
    for (auto* node = this; service && node; node = dynamic_cast<PLumetraMixmap*>(node->getParent()))
        if (node->panel_)
            service->rebindPanel(node->panel_);
    return attached;
}

void PLumetraMixmap::disconnect()
{
    if (CmObject* panel = panel_) {
        MixmapPanelService* service = getPanelService();
        // The frame must be asked for while the window still exists; without a service the last
        // known one stays.
        panelFrame_ = service ? service->frameOf(panel) : panelFrame_;
        // Forgetting before closing keeps the gone notice away from update, which would take it
        // for a close by the user and reset panelStored_.
        forgetPanel();
        panelStored_ = true;
        if (service)
            service->closePanel(panel);
    }
    PMidiDeviceNode::disconnect();
}

// A node counts as under itself; a null argument gives false.
bool PLumetraMixmap::isUnder(const FNode* node) const
{
    for (const FNode* up = this; up; up = up->getParent())
        if (up == node)
            return true;
    return false;
}

MixmapLabel* PLumetraMixmap::getObject(int32_t index) const
{
    return index >= 0 && index < getObjectCount() ? objects_[size_t(index)] : nullptr;
}

void PLumetraMixmap::insertObjectFirst(MixmapLabel* label)
{
    if (label)
        objects_.insert(objects_.begin(), label);
}

void PLumetraMixmap::addObject(MixmapLabel* label)
{
    if (label)
        objects_.push_back(label);
}

// Counts only the filters that are mixer map controls, so the number can be lower than
// getFilterCount.
int32_t PLumetraMixmap::getControlCount() const
{
    int32_t count = 0;
    for (int32_t i = 0; i < getFilterCount(); ++i)
        count += dynamic_cast<MixmapMessageFilter*>(getFilter(i)) ? 1 : 0;
    return count;
}

// The index runs over controls alone, since the && lets it count down only on a control. With the
// filters {other, A, B}, index 1 passes over A, dropping to 0, and returns B. A negative or too
// large index gives null.
MixmapMessageFilter* PLumetraMixmap::getControl(int32_t index) const
{
    for (int32_t i = 0; i < getFilterCount(); ++i)
        if (auto* control = dynamic_cast<MixmapMessageFilter*>(getFilter(i)); control && index-- == 0)
            return control;
    return nullptr;
}

int32_t PLumetraMixmap::getParameterChannel() const
{
    // The node's own channel goes first; -1 leaves the choice to the device node.
    return channel_ >= 0 ? channel_ : PMidiDeviceNode::getParameterChannel();
}

// The prefix is translated, the number is not. The tree owns the result, so callers must not
// release it; a refused child is released here.
PLumetraMixmap* PLumetraMixmap::addLevel(const char* prefix, int32_t number, int8_t port, int8_t channel, int8_t map)
{
    const std::string name = tr(prefix) + std::to_string(number);
    auto* node = new PLumetraMixmap(name.c_str(), port, channel, map);
    if (!addChild(node)) {
        node->release();
        return nullptr;
    }
    changed(1);
    return node;
}

// Searches this subtree first, then makes one missing level and calls itself on the new node for
// the rest. From an empty root, (0, 2, 4) makes "Port 0", then "Channel 3", then "Mixmap 5" before
// translation; with channel -1 the map sits directly under "Port 0".
PLumetraMixmap* PLumetraMixmap::findOrCreate(int32_t port, int32_t channel, int32_t map)
{
    // The numbers are the file's bytes: nothing outside them is ever asked for.
    if (port < -1 || port > 127 || channel < -1 || channel > 127 || map < -1 || map > 127)
        return nullptr;
    if (port_ == port && channel_ == channel && map_ == map)
        return this;
    // A child may also create what is missing below it, so a new port or channel is made only
    // after every existing child has answered null.
    for (int32_t i = 0; i < getChildCount(); ++i)
        if (auto* child = dynamic_cast<PLumetraMixmap*>(getChild(i)))
            if (PLumetraMixmap* found = child->findOrCreate(port, channel, map))
                return found;
    if (isRootLevel() && channel_ < 0 && map_ < 0) {
        if (port < 0)
            return nullptr;
        PLumetraMixmap* node = addLevel("Port ", port, int8_t(port), -1, -1);
        return node ? node->findOrCreate(port, channel, map) : nullptr;
    }
    if (isPortNode() && port_ == port) {
        if (channel >= 0) {
            PLumetraMixmap* node = addLevel("Channel ", channel + 1, int8_t(port), int8_t(channel), -1);
            return node ? node->findOrCreate(port, channel, map) : nullptr;
        }
        if (map >= 0)
            return addLevel("Mixmap ", map + 1, int8_t(port), -1, int8_t(map));
        return nullptr;
    }
    if (isChannelLevel() && port_ == port && channel_ == channel && map >= 0)
        return addLevel("Mixmap ", map + 1, int8_t(port), int8_t(channel), int8_t(map));
    return nullptr;
}

bool PLumetraMixmap::mergeSingleChild()
{
    if (getChildCount() != 1)
        return false;
    auto* child = dynamic_cast<PLumetraMixmap*>(getChild(0));
    if (!child)
        return false;
    // A map's name is what the user named it, and a port that is one map shows it (the
    // device takes its top node's name); the channel level only numbers it.
    const std::string carried =
        !child->carriedName_.empty() ? child->carriedName_ : child->isMapNode() ? child->getName().text() : "";
    // Must be taken before the numbers change: once channel_ or map_ is set, isPortNode is false
    // and the name would not move up.
    const bool top = isPortNode();
    channel_ = child->channel_;
    map_ = child->map_;
    // The device routes this node on the channel it now stands for.
    if (channel_ >= 0)
        takeOwnChannel(channel_);
    // Lets a map's name pass through a channel node that keeps its own. With "Port 0" over
    // "Channel 3" over a map "Strings", the channel only carries "Strings", and the port then
    // takes it as its name.
    carriedName_ = carried;
    if (top && !carried.empty())
        setName(carried.c_str());
    // Index 0 is taken each time because removal shortens the list; the children keep their order.
    while (child->getChildCount() > 0) {
        FNode* grandchild = child->getChild(0);
        child->removeChild(grandchild);
        addChild(grandchild);
    }
    while (child->getFilterCount() > 0) {
        MidiMessageFilter* filter = child->getFilter(0);
        // Added here before it is removed there, so the filter is held throughout; the release
        // then drops the child's former reference.
        addFilter(filter);
        child->removeFilter(filter);
        filter->release();
    }
    for (MixmapLabel* label : child->objects_)
        objects_.push_back(label);
    // The references now belong to this node. If the list were not cleared, the child's destructor
    // would release the labels a second time.
    child->objects_.clear();
    removeChild(child);
    child->release();
    changed(1);
    return true;
}

PLumetraMixmap* PLumetraMixmap::splitOff(const std::vector<MidiMessageFilter*>& filters, const char* name)
{
    // A port or channel node has map number -1, so its group gets 0. That makes the new node a map
    // node, which takesLabel and placeFor require.
    auto* node = new PLumetraMixmap(name, port_, channel_, map_ >= 0 ? map_ : int8_t(0));
    if (!addChild(node)) {
        node->release();
        return nullptr;
    }
    for (MidiMessageFilter* filter : filters) {
        // A filter that the new node refuses stays in this one.
        if (!node->addFilter(filter))
            continue;
        if (removeFilter(filter))
            filter->release();
    }
    changed(1);
    return node;
}

// Finds the node whose controls the label encloses, going as deep as it can. Exactly one accepting
// child map decides; with none or several, this node's own controls are tried. The acceptor is set
// only when the answer is true.
bool PLumetraMixmap::takesLabel(const MixmapLabel& label, PLumetraMixmap*& acceptor)
{
    PLumetraMixmap* below = nullptr;
    int32_t accepting = 0;
    for (int32_t i = 0; i < getChildCount(); ++i) {
        auto* child = dynamic_cast<PLumetraMixmap*>(getChild(i));
        PLumetraMixmap* found = nullptr;
        if (child && child->isMapNode() && child->takesLabel(label, found)) {
            ++accepting;
            below = found;
        }
    }
    if (accepting == 1) {
        acceptor = below;
        return true;
    }
    for (int32_t i = 0; i < getFilterCount(); ++i)
        if (auto* control = dynamic_cast<MixmapMessageFilter*>(getFilter(i));
            control && label.getFrame().contains(control->getFrame())) {
            acceptor = this;
            return true;
        }
    return false;
}

// Children are asked before the node itself, so the deepest fitting map wins. Only map nodes can
// take a label, and one of their labels has to enclose it.
PLumetraMixmap* PLumetraMixmap::placeFor(const MixmapLabel& label)
{
    for (int32_t i = 0; i < getChildCount(); ++i)
        if (auto* child = dynamic_cast<PLumetraMixmap*>(getChild(i)))
            if (PLumetraMixmap* found = child->placeFor(label))
                return found;
    if (!isMapNode())
        return nullptr;
    for (MixmapLabel* object : objects_)
        if (object != &label && object->getFrame().contains(label.getFrame()))
            return this;
    return nullptr;
}

// Two passes, in this order, because the second relies on labels the first has moved. A label
// (0,0,100,100) around a knob at (10,10,40,40) becomes a new map; a title at (5,5,60,9), which
// encloses no control, then goes into that map because the larger label encloses it.
bool PLumetraMixmap::rehomeLabels()
{
    // Grouping: a label around controls becomes their own map.
    const std::vector<MixmapLabel*> labels = objects_;
    // Loops over a copy, since objects_ shrinks as labels leave.
    for (MixmapLabel* label : labels) {
        PLumetraMixmap* acceptor = nullptr;
        if (!takesLabel(*label, acceptor) || !acceptor)
            continue;
        // Collected first, because splitOff takes filters out of the list being walked.
        std::vector<MidiMessageFilter*> inside;
        for (int32_t i = 0; i < acceptor->getFilterCount(); ++i)
            if (auto* control = dynamic_cast<MixmapMessageFilter*>(acceptor->getFilter(i));
                control && label->getFrame().contains(control->getFrame()))
                inside.push_back(control);
        PLumetraMixmap* group = acceptor->splitOff(inside, label->getText());
        if (!group)
            return false;
        // The reference moves with the pointer, with no count or release. It happens only after
        // the split succeeded, so on failure the label still belongs to this node.
        objects_.erase(std::find(objects_.begin(), objects_.end(), label));
        group->insertObjectFirst(label);
    }
    // Placing: the rest go into the first map below whose objects enclose them.
    const std::vector<MixmapLabel*> rest = objects_;
    for (MixmapLabel* label : rest) {
        PLumetraMixmap* place = nullptr;
        for (int32_t i = 0; i < getChildCount() && !place; ++i)
            if (auto* child = dynamic_cast<PLumetraMixmap*>(getChild(i)))
                place = child->placeFor(*label);
        // A label that no map encloses stays on this node.
        if (!place)
            continue;
        objects_.erase(std::find(objects_.begin(), objects_.end(), label));
        place->addObject(label);
    }
    return true;
}

// Works from the leaves up, so a channel has already taken in its single map when its port looks
// at it, and a port with one channel and one map ends as one node.
bool PLumetraMixmap::tidy()
{
    bool ok = true;
    // The child's call stands before "&& ok" so that an earlier failure does not skip the
    // remaining children.
    for (int32_t i = 0; i < getChildCount(); ++i)
        if (auto* child = dynamic_cast<PLumetraMixmap*>(getChild(i)))
            ok = child->tidy() && ok;
    if (isPortNode()) {
        if (getChildCount() < 2)
            ok = mergeSingleChild() && ok;
        // Tested after the merge, which can bring in the child's labels.
        if (!objects_.empty())
            ok = rehomeLabels() && ok;
    } else if (isChannelLevel() && getFilterCount() == 0 && getChildCount() == 1) {
        // A channel with controls of its own keeps its child apart.
        ok = mergeSingleChild() && ok;
    }
    return ok;
}

// Empties the root from the front. Each port is taken out of the tree before a device is made
// around it, and a failure is remembered while the loop goes on.
bool PLumetraMixmap::installPorts(PMidiDeviceManager* manager)
{
    if (!manager)
        return false;
    bool ok = true;
    while (getChildCount() > 0) {
        auto* port = dynamic_cast<PLumetraMixmap*>(getChild(0));
        FNode* child = getChild(0);
        removeChild(child);
        if (!port) {
            child->release();
            ok = false;
            continue;
        }
        // The device takes the port's name at this point, so tidying must already have moved a
        // merged map's name up.
        auto* device = new PMidiParameterDevice(port, port->getName().text());
        ok = manager->addDevice(device) && ok;
    }
    return ok;
}

bool PLumetraMixmap::finish(PMidiDeviceManager* manager)
{
    if (!isRootLevel())
        return false;
    // Kept in a variable so that the ports are installed even when tidying reports a failure.
    const bool tidied = tidy();
    return installPorts(manager) && tidied;
}

bool PLumetraMixmap::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt8(port_) || !stream->writeInt8(channel_) || !stream->writeInt8(map_) ||
        !mapFrame_.write(*stream) || !stream->writeInt32(getObjectCount()))
        return false;
    for (MixmapLabel* label : objects_)
        if (!archive.writeObject(label, false))
            return false;
    // An open panel is stored at its frame as it stands.
    MixmapPanelService* service = getPanelService();
    if (panel_ && service) {
        // A node that is being written while its panel is open takes the current frame, so a moved
        // window is stored where it stands.
        panelFrame_ = service->frameOf(panel_);
        panelStored_ = true;
    }
    // The frame follows only a flag of 1, and read depends on that.
    if (!stream->writeInt8(panelStored_ ? 1 : 0) || (panelStored_ && !panelFrame_.write(*stream)))
        return false;
    return PMidiDeviceNode::write(archive);
}

bool PLumetraMixmap::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t count = 0;
    if (!stream || !stream->readInt8(port_) || !stream->readInt8(channel_) || !stream->readInt8(map_) ||
        !mapFrame_.read(*stream) || !stream->readInt32(count))
        return false;
    // Checked before the loop, so a damaged count cannot drive tens of thousands of reads beyond
    // the limit.
    if (count < 0 || count > kMaxObjects) {
        archive.noteFailure("the map holds " + std::to_string(count) + " labels");
        return false;
    }
    // Reading into a node that already has labels replaces them.
    for (MixmapLabel* label : objects_)
        label->release();
    objects_.clear();
    for (int32_t i = 0; i < count; ++i) {
        auto* label = dynamic_cast<MixmapLabel*>(archive.readObject("MixmapLabel", false));
        if (!label)
            return false;
        objects_.push_back(label);
    }
    int8_t panel = 0;
    if (!stream->readInt8(panel))
        return false;
    if (panel != 0 && panel != 1) {
        archive.noteFailure("the panel flag is " + std::to_string(panel));
        return false;
    }
    panelStored_ = panel == 1;
    if (panelStored_ && !panelFrame_.read(*stream))
        return false;
    return PMidiDeviceNode::read(archive);
}

// ---- the older byte order

void swapOldSongRecord(uint8_t* record)
{
    // Offsets of the 32-bit fields; kHalves lists the 16-bit ones. No two overlap, and the last
    // ends at byte 175, so the record must have all 176 bytes.
    static constexpr int32_t kWords[] = {12, 20, 24, 72, 88, 116, 120, 128, 164};
    static constexpr int32_t kHalves[] = {28, 30, 36, 38, 40, 80, 94, 124, 150, 152, 158, 174};
    if (!record)
        return;
    // Bytes 11 22 33 44 at offset 12 become 44 33 22 11. A second run over the same record
    // restores it, so it must run exactly once per record.
    for (int32_t at : kWords) {
        std::swap(record[at], record[at + 3]);
        std::swap(record[at + 1], record[at + 2]);
    }
    for (int32_t at : kHalves)
        std::swap(record[at], record[at + 1]);
}

void registerMixmapClasses()
{
    registerClass<MixmapLabel>(FShared::classRecord(), &createDefaultInstance<MixmapLabel>);
    registerClass<MixmapMessageFilter>(MidiSpecificMessageFilter::classRecord(),
                                       &createDefaultInstance<MixmapMessageFilter>);
    registerClass<PLumetraMixmap>(PMidiDeviceNode::classRecord(), &createDefaultInstance<PLumetraMixmap>);
    // Lets the device manager make mixer map nodes through a function, without knowing this class.
    PMidiDeviceManager::setMixmapMaker([](const char* name) -> PMidiDeviceNode* { return new PLumetraMixmap(name); });
}

} // namespace lumetra
