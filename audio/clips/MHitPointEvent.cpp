/*
 * Implements hitpoint storage, the test for whether a hitpoint counts, and the undoable change of
 * its user state. The state lives in two places, the lock and mute bits of the event's flags word
 * and a separate soft word, and the order in which they are tested settles conflicts. The command
 * packs both into one small set of bits, applies it and keeps the previous set for the next run.
 */
#include "audio/clips/MHitPointEvent.h"

#include "audio/clips/PAudioClip.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/PPool.h"

namespace lumetra {

// The position widens to double exactly, while the level is rounded to single precision: a level
// of 0.1 comes back from getLevel() as about 0.100000001, so it should not be compared for
// equality with the original double.
MHitPointEvent::MHitPointEvent(int32_t position, double level) : position_(double(position)), level_(float(level)) {}

MHitPointEvent::MHitPointEvent(const MHitPointEvent& other)
    : MEvent(other), position_(other.position_), level_(other.level_), softFlags_(other.softFlags_)
{
}

// Fields go into locals first, so a stream that ends early leaves the event as it was.
bool MHitPointEvent::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    double position = 0.0;
    float level = 0.0f;
    int16_t flags = 0, soft = 0;
    if (!stream || !stream->readDouble(position) || !stream->readFloat(level) || !stream->readInt16(flags))
        return false;
    // Data of stored version 0 ends after the flags word. Reading on would consume bytes of
    // whatever follows, so the soft flags stay 0 for it.
    if (archive.getStoredClassVersion("MHitPointEvent") > 0 && !stream->readInt16(soft))
        return false;
    position_ = position;
    level_ = level;
    setFlags(uint16_t(flags));
    softFlags_ = uint16_t(soft);
    return archive.getError() == kArchiveNoError;
}

// Writes the soft flags unconditionally, which is the layout of version 1. The order must match
// read() field by field.
bool MHitPointEvent::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeDouble(position_) || !stream->writeFloat(level_) ||
        !stream->writeInt16(int16_t(getFlags())) || !stream->writeInt16(int16_t(softFlags_)))
        return false;
    return archive.getError() == kArchiveNoError;
}

const char* MHitPointEvent::getName() const { return UTranslator::instance().translate("Hitpoint"); }

// Unlocking leaves the mute flag alone: a disabled hitpoint stays disabled after setLocked(false).
void MHitPointEvent::setLocked(bool locked)
{
    clearSoftFlags();
    if (locked) {
        setFlag(kMuteFlag, false);
        setFlag(kLockFlag, true);
    } else {
        setFlag(kLockFlag, false);
    }
}

// The level plays no part here. A hitpoint with no user state and no soft state is neither active
// nor disabled, and only MActiveHitPointFilter settles it against a threshold.
bool MHitPointEvent::isActive() const
{
    if (isLocked())
        return true;
    return (softFlags_ & kSoftOn) && !hasFlag(kMuteFlag);
}

bool MHitPointEvent::isDisabled() const
{
    if (hasFlag(kMuteFlag))
        return true;
    return (softFlags_ & kSoftOff) && !isLocked();
}

// The cast picks the CmObject overload. Without it the call would resolve to this same function
// and recurse without end.
bool MActiveHitPointFilter::accept(MEvent* event) { return accept(static_cast<CmObject*>(event)); }

bool MActiveHitPointFilter::accept(CmObject* object)
{
    auto* hitpoint = dynamic_cast<MHitPointEvent*>(object);
    if (!hitpoint || !clip_)
        return false;
    const bool locked = hitpoint->hasFlag(MHitPointEvent::kLockFlag);
    const bool disabled = hitpoint->hasFlag(MHitPointEvent::kMuteFlag);
    const uint16_t soft = hitpoint->getSoftFlags();
    // Mute is tested before lock, so a hitpoint carrying both is refused. Soft off yields to a
    // lock.
    if (disabled || ((soft & MHitPointEvent::kSoftOff) && !locked))
        return false;
    if (locked)
        return true;
    if (soft & MHitPointEvent::kSoftOn)
        return true;
    // Reached only without any deciding state. With a threshold of 0.5 a level of 0.3 fails here,
    // though kSoftOn would have let it pass above. A clip with no stored threshold answers -1.0,
    // so levels from 0 up pass.
    return hitpoint->getLevel() >= clip_->getHitpointThreshold();
}

MEditHitPointCommand::MEditHitPointCommand(MHitPointEvent* hitpoint, MDataNode* node, uint16_t state)
    : hitpoint_(hitpoint), node_(node), stateBits_(state)
{
    if (hitpoint_)
        hitpoint_->retain();
    if (node_)
        node_->retain();
}

// The copy takes references of its own, because each command's destructor releases both objects.
MEditHitPointCommand::MEditHitPointCommand(const MEditHitPointCommand& other)
    : MCommand(other), hitpoint_(other.hitpoint_), node_(other.node_), stateBits_(other.stateBits_)
{
    if (hitpoint_)
        hitpoint_->retain();
    if (node_)
        node_->retain();
}

MEditHitPointCommand::~MEditHitPointCommand()
{
    if (hitpoint_)
        hitpoint_->release();
    if (node_)
        node_->release();
}

void MEditHitPointCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    if (nodes && node_)
        nodes->addLast(node_);
    if (events && hitpoint_)
        events->addLast(hitpoint_);
}

// The bits differ from the event's own: kSoftOff is 0x0002 in the soft word but becomes 0x8 here.
uint16_t MEditHitPointCommand::stateOf(const MHitPointEvent& hitpoint)
{
    uint16_t state = 0;
    if (hitpoint.hasFlag(MHitPointEvent::kLockFlag))
        state |= kStateLocked;
    if (hitpoint.hasFlag(MHitPointEvent::kMuteFlag))
        state |= kStateDisabled;
    if (hitpoint.getSoftFlags() & MHitPointEvent::kSoftOn)
        state |= kStateSoftOn;
    if (hitpoint.getSoftFlags() & MHitPointEvent::kSoftOff)
        state |= kStateSoftOff;
    return state;
}

// Swaps the wanted state with the present one. Example: with 0x1 wanted and 0x4 present, the
// hitpoint ends locked and stateBits_ holds 0x4, so the next run brings soft on back.
void MEditHitPointCommand::execute()
{
    MAccessor* accessor = node_ && hitpoint_ ? node_->createAccessor(MDataNode::kWrite) : nullptr;
    if (!accessor) {
        setFlag(kChanged, false);
        return;
    }
    node_->eventChanged(hitpoint_, true);
    // Must be taken before the first flag changes, since it becomes the state to return to.
    const uint16_t current = stateOf(*hitpoint_);
    if (stateBits_ == current) {
        accessor->release();
        setFlag(kChanged, false);
        return;
    }
    // In this order, so that a state with both lock and disable ends disabled.
    hitpoint_->clearSoftFlags();
    if (stateBits_ & kStateLocked) {
        hitpoint_->setFlag(MHitPointEvent::kMuteFlag, false);
        hitpoint_->setFlag(MHitPointEvent::kLockFlag, true);
    } else {
        hitpoint_->setFlag(MHitPointEvent::kLockFlag, false);
    }
    hitpoint_->clearSoftFlags();
    // Disabling takes the lock away, so a wanted state of 0x3 leaves the hitpoint with mute alone,
    // which stateOf() then reports as 0x2.
    if (stateBits_ & kStateDisabled)
        hitpoint_->setFlag(MHitPointEvent::kLockFlag, false);
    hitpoint_->setFlag(MHitPointEvent::kMuteFlag, (stateBits_ & kStateDisabled) != 0);
    uint16_t soft = 0;
    if (stateBits_ & kStateSoftOff)
        soft |= MHitPointEvent::kSoftOff;
    if (stateBits_ & kStateSoftOn)
        soft |= MHitPointEvent::kSoftOn;
    hitpoint_->setSoftFlags(soft);
    stateBits_ = current;
    setFlag(kChanged, true);
    accessor->release();
}

void registerHitPointClasses()
{
    // read() branches on the stored version, so a change to the written fields needs a higher
    // kClassVersion.
    registerClass<MHitPointEvent>(MEvent::classRecord(), &createDefaultInstance<MHitPointEvent>,
                                  MHitPointEvent::kClassVersion);
    // A clip keeps its hitpoints among its events: a stored pool may name the class.
    PPool::registerMediaClass("MHitPointEvent");
    registerClass<MEditHitPointCommand>(MCommand::classRecord(), &createDefaultInstance<MEditHitPointCommand>, 0);
}

} // namespace lumetra
