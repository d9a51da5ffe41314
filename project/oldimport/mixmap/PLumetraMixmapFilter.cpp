/*
 * Turns the chunks of an older mixer map into a tree of PLumetraMixmap nodes and hands that tree
 * to a MIDI device manager. setStream must come first, because it creates root_ and the chunk
 * readers refuse to work without one. readChunk passes each known chunk to its reader; controls
 * and labels go straight into the tree, while map indices and names wait in maps_ and names_.
 * Names are applied in endOfChunks, where they are matched by number against the map nodes then in
 * the tree. That call also gives the tree up, so a further import builds a new one.
 */
#include "project/oldimport/mixmap/PLumetraMixmapFilter.h"

#include <algorithm>
#include <cstring>

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiValue.h"
#include "midi/io/PMidiDeviceManager.h"
#include "persistence/files/FPath.h"
#include "persistence/files/ProgramFileTypes.h"
#include "foundation/misc/UConverter.h"
#include "persistence/streams/FFileStream.h"
#include "project/oldimport/PLumetraReader.h"
#include "project/oldimport/mixmap/MixmapControlTemplate.h"
#include "project/oldimport/mixmap/PLumetraMixmap.h"

namespace lumetra {

namespace {

// The "S600" record sizes of versions 0, 1 and 2.
constexpr int32_t kMapRecordSizes[] = {156, 1052, 2076};
constexpr int32_t kMapRecordArea = 1;

constexpr uint8_t kLabelType = 6;
constexpr uint8_t kPassedFlag = 0x40;
// Controls and labels read the same flags byte differently: bit 0x08 centres a control's rest
// value, but for a label it is one of the two style bits.
constexpr uint8_t kRestInMiddle = 0x08;
constexpr uint8_t kStyleMask = 0x18;
constexpr int32_t kNameOffset = 12;
constexpr int32_t kNameLength = 16;

// The control kind a record's type makes.
int32_t controlKind(uint8_t type)
{
    switch (type) {
    case 1:
    case 9:
        return 0;
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 4;
    case 5:
    case 7:
    case 8:
        return 3;
    default:
        return -1;
    }
}

// A label's text style from the flags' two style bits.
int8_t labelStyle(uint8_t flags)
{
    switch (flags & kStyleMask) {
    case 0x00:
        return 17;
    case 0x08:
        return 0;
    case 0x10:
        return 18;
    default:
        return 16;
    }
}

std::string streamBaseName(FStream* stream)
{
    auto* file = dynamic_cast<FFileStream*>(stream);
    auto* path = file ? dynamic_cast<FPath*>(file->getPath()) : nullptr;
    CmStr base;
    if (!path || !path->getBaseName(base))
        return std::string();
    return base.text();
}

} // namespace

PLumetraMixmapFilter::PLumetraMixmapFilter() : PLumetraFileFilter(fileType(), "PMidiDeviceManager") {}

PLumetraMixmapFilter::PLumetraMixmapFilter(const PLumetraMixmapFilter& other)
    : PLumetraFileFilter(other), root_(other.root_), treeStream_(other.treeStream_), manager_(other.manager_)
{
    if (root_)
        root_->retain();
}

PLumetraMixmapFilter::~PLumetraMixmapFilter() { forgetTree(); }

const FFileType* PLumetraMixmapFilter::fileType() { return &programFileType(FProgramType::kLumetraMixerMap); }

PMidiDeviceManager* PLumetraMixmapFilter::manager() const { return manager_ ? manager_ : PMidiDeviceManager::get(); }

void PLumetraMixmapFilter::forgetTree()
{
    // This gives up only the filter's own reference; endOfChunks takes a second one to keep the
    // tree alive past this call. The two counters are left alone, so they can still be read once
    // the tree is gone.
    if (root_)
        root_->release();
    root_ = nullptr;
    treeStream_ = nullptr;
    maps_.clear();
    names_.clear();
    lastName_.clear();
}

void PLumetraMixmapFilter::setStream(FStream* stream)
{
    if (!stream) {
        forgetTree();
        PLumetraFileFilter::setStream(nullptr);
        return;
    }
    stream->byteOrder = 1;
    if (!root_ || stream != treeStream_) {
        forgetTree();
        controls_ = 0;
        labels_ = 0;
        const std::string name = tr("Mixmap ") + streamBaseName(stream);
        PMidiDeviceManager* target = manager();
        PMidiDeviceNode* made = target ? target->createMixmap(name.c_str()) : nullptr;
        root_ = dynamic_cast<PLumetraMixmap*>(made);
        // The manager may give nothing or a node of another class. Such a node is released and a
        // plain PLumetraMixmap takes its place, so root_ is not null from here on.
        if (!root_) {
            if (made)
                made->release();
            root_ = new PLumetraMixmap(name.c_str());
        }
        treeStream_ = stream;
    }
    PLumetraFileFilter::setStream(stream);
}

bool PLumetraMixmapFilter::importTo(CmObject*)
{
    if (!getStream())
        return false;
    if (!root_ || treeStream_ != getStream())
        setStream(getStream());
    return readChunks();
}

bool PLumetraMixmapFilter::readChunk(uint32_t id, int32_t version, int16_t count, int32_t size)
{
    const uint32_t masked = maskChunkId(id);
    if (masked == chunkId("S400"))
        return version == 0 && readControls(count, size);
    if (masked == chunkId("M200"))
        return readNames(count, size);
    if (masked == chunkId("S600"))
        return readMaps(version, count, size);
    return false;
}

bool PLumetraMixmapFilter::readRecord(uint8_t* buffer, int32_t area, int32_t size)
{
    // With an area of 30, a 40-byte record has 30 bytes read and 10 skipped, while a 20-byte
    // record fills only the first 20. The rest of the buffer then keeps what the caller put there,
    // so callers must initialise it.
    const int32_t read = std::min(area, size);
    return readBytes(buffer, read) && skip(int64_t(size) - read);
}

bool PLumetraMixmapFilter::readMaps(int32_t version, int16_t count, int32_t size)
{
    // The range test on version must stand before the size test, which uses it as an index into a
    // table of three.
    if (!root_ || count <= 0 || size <= 0 || version < 0 || version > 2 || size != kMapRecordSizes[version])
        return false;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t index = 0;
        if (!readRecord(&index, kMapRecordArea, size))
            return false;
        showPosition();
        maps_.insert(index);
    }
    return true;
}

bool PLumetraMixmapFilter::readNames(int16_t count, int32_t size)
{
    if (!root_ || count <= 0 || size <= 0)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t record[kNameBytes] = {};
        if (!readRecord(record, kNameBytes, size))
            return false;
        showPosition();
        // The key is the record's position in its chunk, not a field of the record, so a second
        // name chunk replaces entries from 0 up.
        names_[i] = recordName(record + kNameOffset, kNameLength);
        lastName_ = names_[i];
    }
    return true;
}

bool PLumetraMixmapFilter::readControls(int16_t count, int32_t size)
{
    // Records of no bytes would make nothing but defaults.
    if (!root_ || count <= 0 || size <= 0)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t record[kControlBytes] = {};
        // Bytes 58 and 59 start as 0xFEFE, which read as a signed big-endian number is -258,
        // kNoControlNumber. A record of 58 bytes or fewer therefore counts as giving no control
        // number, not as giving number 0.
        record[58] = 0xFE;
        record[59] = 0xFE;
        if (!readRecord(record, kControlBytes, size))
            return false;
        showPosition();
        makeControl(record);
    }
    return true;
}

void PLumetraMixmapFilter::makeControl(const uint8_t* r)
{
    const uint8_t type = r[0];
    const std::string name = recordName(r + 10, 12);
    const int16_t left = readBE16(r + 2);
    const int16_t top = readBE16(r + 4);
    const MixmapFrame frame(left, top, left + readBE16(r + 6), top + readBE16(r + 8));
    const uint8_t flags = r[40];
    const int32_t port = r[42];
    const int32_t map = r[44];
    const auto minimum = int8_t(r[45]);
    const auto maximum = int8_t(r[46]);
    // Done before any return below, so a label, or a record that makes no control, still counts as
    // a use of its map when nameMaps decides whether there is a single one.
    maps_.insert(map);

    if (type == kLabelType) {
        PLumetraMixmap* node = root_->findOrCreate(port, -1, -1);
        if (!node)
            return;
        node->insertObjectFirst(new MixmapLabel(name.c_str(), frame, (flags & kPassedFlag) ? MixmapLabel::kShowText : 0,
                                                minimum, labelStyle(flags)));
        ++labels_;
        return;
    }
    uint8_t bytes[MixmapControlTemplate::kTemplateBytes];
    std::memcpy(bytes, r + 22, sizeof bytes);
    const MixmapControlTemplate message(bytes, int8_t(r[38]), r[55]);
    MidiMessageFilter* joined = message.createFilter();
    if (!joined)
        return;
    PMidiDeviceManager* target = manager();
    // The control is built on the filter the manager returns, not on the one just made, so joined
    // is released at once. Without a manager the control is dropped, though labels are still made.
    // The returned filter carries a reference that each path below must release.
    MidiStandardMessageFilter* known = target ? target->registerMessage(joined) : nullptr;
    joined->release();
    if (!known)
        return;
    const int32_t channel = known->isChannelMessage() ? (r[43] & 0x0F) : -1;
    PLumetraMixmap* node = root_->findOrCreate(port, channel, map);
    MidiValue* tested = known->getMainValue(0);
    if (!node || !tested) {
        known->release();
        return;
    }
    const int16_t given = readBE16(r + 58);
    // The 16-bit field at 58 wins over the signed byte at 1. Without it, a byte of 5 gives the
    // number 4096 + 5 = 4101.
    const int32_t number = given == kNoControlNumber ? int8_t(r[1]) : given;
    // The sum is done in int, so two int8_t limits cannot overflow it. Limits of 0 and 127 rest at
    // 63 with the flag and at 0 without.
    const int32_t rest = (flags & kRestInMiddle) ? (minimum + maximum) / 2 : minimum;
    MidiFilterRegistry* registry = MidiFilterRegistry::get();
    MidiChecksum* checksum = message.usesChecksum() && registry ? registry->getChecksum() : nullptr;
    auto* control = new MixmapMessageFilter(known, name.c_str(), kControlBase + number, controlKind(type),
                                            0x000000, frame, recordName(r + 47, 4).c_str(),
                                            recordName(r + 51, 4).c_str(), (flags & kPassedFlag) ? 1 : 0, rest,
                                            checksum);
    known->release();
    auto* condition = new MidiValueCondition(minimum, maximum, MidiValueCondition::kInside, tested);
    control->addValue(condition);
    condition->release();
    node->addFilter(control);
    control->release();
    ++controls_;
}

void PLumetraMixmapFilter::nameMaps()
{
    if (names_.empty())
        return;
    // A single map takes every name in turn, so the last stays.
    const bool single = maps_.size() <= 1;
    // The walk uses a stack instead of recursion and pushes the children before testing the node,
    // so maps below other kinds of node are reached. root_ must not be null here; endOfChunks
    // checks it.
    std::vector<PLumetraMixmap*> open{root_};
    while (!open.empty()) {
        PLumetraMixmap* node = open.back();
        open.pop_back();
        for (int32_t i = 0; i < node->getChildCount(); ++i)
            if (auto* child = dynamic_cast<PLumetraMixmap*>(node->getChild(i)))
                open.push_back(child);
        if (!node->isMapNode())
            continue;
        // With several maps, one whose number has no name record keeps the name it already has.
        if (single) {
            node->setName(lastName_.c_str());
        } else if (auto it = names_.find(node->getMapNumber()); it != names_.end()) {
            node->setName(it->second.c_str());
        }
    }
}

bool PLumetraMixmapFilter::endOfChunks()
{
    if (!root_)
        return true;
    // Names come first, since forgetTree clears them. The extra reference then keeps the tree
    // alive while finish works on it and the filter is already empty.
    nameMaps();
    PMidiDeviceManager* target = manager();
    PLumetraMixmap* root = root_;
    root->retain();
    forgetTree();
    const bool finished = root->finish(target);
    root->release();
    // The manager is told even when finish reports failure.
    if (target)
        target->changed(1);
    return finished;
}

void registerMixmapFilterClasses()
{
    registerClass<PLumetraMixmapFilter>(PLumetraFileFilter::classRecord(), &createDefaultInstance<PLumetraMixmapFilter>);
    // One filter in the program's list, through which ".mix" files and a song's map chunks come.
    UConverter& converter = UConverter::getConverter();
    // A repeated call finds the filter added earlier and adds no second one; a filter of another
    // class found for the same target does not prevent the adding.
    if (UFileFilter* known = converter.findFileFilterForClass("PMidiDeviceManager");
        !known || !known->isA("PLumetraMixmapFilter"))
        converter.addFileFilter(new PLumetraMixmapFilter);
}

} // namespace lumetra
