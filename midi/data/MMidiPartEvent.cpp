/*
 * Ties a content node to its placement and carries drawing order and transpose through archives,
 * attributes and copies. An archive read can leave a flag that the next setParentNode uses up, so
 * the content takes its time domain only once the event is put under a parent. Editing goes
 * through an operations object and an action handler, both held in process-wide atomics; with
 * nothing installed, the built-in operations serve and editor actions return 0.
 */
#include "midi/data/MMidiPartEvent.h"

#include <atomic>

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "midi/data/MMidiPart.h"
#include "midi/setup/PMidiSetup.h"
#include "model/MDataNode.h"
#include "model/MEventOperations.h"
#include "persistence/attributes/FAttributes.h"

namespace lumetra {

namespace {

std::atomic<MidiEditorActionHandler> gEditorActionHandler{nullptr};
std::atomic<MEventOperations*> gInstalledOperations{nullptr};

} // namespace

int32_t MMidiPartOperations::performAction(CmObject* holder, GAction* action, CmObject* extra)
{
    return performMidiEditorAction(holder, action, extra);
}

MMidiPartOperations& MMidiPartOperations::get()
{
    static MMidiPartOperations* operations = new MMidiPartOperations; // never destroyed
    return *operations;
}

void MMidiPartEvent::installOperations(MEventOperations* operations) { gInstalledOperations.store(operations); }

void setMidiEditorActionHandler(MidiEditorActionHandler handler) { gEditorActionHandler.store(handler); }

int32_t performMidiEditorAction(CmObject* holder, GAction* action, CmObject* extra)
{
    // Loaded once, so the null test and the call use the same handler even if another is stored in
    // between.
    MidiEditorActionHandler handler = gEditorActionHandler.load();
    return handler ? handler(holder, action, extra) : 0;
}

MMidiPartEvent::MMidiPartEvent(const char* name, const TTimeDomain& domain)
{
    auto* part = new MMidiPart(name);
    part->setDomain(domain);
    setNode(part);
    // Drops the reference from new; the event's own hold on its node keeps the part alive.
    part->release();
}

MMidiPartEvent::MMidiPartEvent(const MMidiPartEvent& other, bool share)
    : MPartEvent(other), offset_(other.offset_), zOrder_(other.zOrder_), transpose_(other.transpose_)
{
    // After the base copy this is still the source's content. A sharing copy stops here; otherwise
    // a clone takes its place, so edits to one event's content do not show in the other.
    MDataNode* shared = getNode();
    if (share || !shared)
        return;
    auto* own = static_cast<MDataNode*>(shared->clone());
    setNode(own);
    if (own)
        own->release();
}

bool MMidiPartEvent::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // Calls the MEvent form directly, past MPartEvent, as read does. Both must keep the same field
    // order.
    return MEvent::write(archive) && stream->writeInt32(zOrder_) && stream->writeInt16(transpose_) &&
           archive.getError() == kArchiveNoError;
}

bool MMidiPartEvent::read(FArchive& archive)
{
    if (!MEvent::read(archive))
        return false;
    FByteStream* stream = archive.getStream();
    if (!stream->readInt32(zOrder_))
        return false;
    // Version 0 data ends at the drawing order; transpose_ then keeps its value, 0 in a new event.
    if (archive.getStoredClassVersion("MMidiPartEvent") >= 1 && !stream->readInt16(transpose_))
        return false;
    if (!MDataNode::isInMemoryCopyMode())
        setFlag(kAdoptsParentDomain, true);
    return archive.getError() == kArchiveNoError;
}

bool MMidiPartEvent::saveAttributes(FAttributes& attributes)
{
    MEvent::saveAttributes(attributes);
    attributes.setInt("Z-Order", zOrder_);
    // The attribute form would otherwise lose the transpose across a save.
    if (transpose_)
        attributes.setInt("Transpose", transpose_);
    return true;
}

bool MMidiPartEvent::loadAttributes(FAttributes& attributes)
{
    MEvent::loadAttributes(attributes);
    int64_t value;
    // A missing entry leaves the member alone, so a new event keeps -1 here and 0 for the
    // transpose.
    if (attributes.getInt64("Z-Order", value))
        zOrder_ = int32_t(value);
    if (attributes.getInt64("Transpose", value))
        transpose_ = int16_t(value);
    return true;
}

bool MMidiPartEvent::handleMessage(FMessage* message)
{
    MDataNode* node = getNode();
    return node && node->handleMessage(message);
}

MEvent* MMidiPartEvent::copy(int32_t mode) const
{
    switch (mode) {
    case 1: {
        MDataNode* node = getNode();
        // Starts as a sharing copy, so the content is not cloned just to be replaced by the empty
        // part.
        auto* empty = new MMidiPartEvent(*this, true);
        auto* part = new MMidiPart(node ? node->getName().text() : nullptr);
        if (node)
            part->setDomain(node->getDomain());
        empty->setNode(part);
        part->release();
        return empty;
    }
    case 2:
        return new MMidiPartEvent(*this, true);
    default:
        return MPartEvent::copy(mode);
    }
}

void MMidiPartEvent::setParentNode(MDataNode* parent)
{
    // Runs before the base call because getParentNode() must still give the old parent. The flag
    // is cleared first, whether or not a domain is adopted, so later moves leave the content's
    // domain alone.
    if (hasFlag(kAdoptsParentDomain)) {
        setFlag(kAdoptsParentDomain, false);
        MDataNode* node = getNode();
        if (!getParentNode() && parent && node)
            node->setDomain(parent->getDomain());
    }
    MPartEvent::setParentNode(parent);
}

bool MMidiPartEvent::split(const MContext& context, double position, MEvent*& left, MEvent*& right)
{
    return splitWithContent(context, position, PMidiSetup::get().hasState(PMidiSetup::kSplitEvents), left, right);
}

MEventOperations* MMidiPartEvent::getOperations() const
{
    MEventOperations* installed = gInstalledOperations.load();
    return installed ? installed : &MMidiPartOperations::get();
}

bool MMidiPartEvent::chasesAtCycleWrap() const { return PMidiSetup::get().hasState(PMidiSetup::kChaseInCycle); }

void registerMidiPartClasses()
{
    registerClass<MMidiPartEvent>(MPartEvent::classRecord(), &createDefaultInstance<MMidiPartEvent>,
                                  MMidiPartEvent::kClassVersion);
}

} // namespace lumetra
