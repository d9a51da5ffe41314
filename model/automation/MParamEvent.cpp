/*
 * Keeps a curve point as a start and a value and works out the rest from its list neighbours when
 * asked, so moving one point changes the length its predecessor reports with no update step.
 * Stored data reaches the fields only after a check for finite numbers. The command at the end
 * swaps values with a point and tells the node before and after.
 */
#include "model/automation/MParamEvent.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "model/MDataNode.h"
#include "persistence/attributes/FAttributes.h"

#include <cmath>
#include <ostream>

namespace lumetra {

MParamEvent::MParamEvent(double start, float value, bool touch) : start_(start), value_(value)
{
    setFlags(uint16_t(kPointFlags | (touch ? kTouchFlag : 0)));
}

MParamEvent::MParamEvent(const MParamEvent& other) : MEvent(), start_(other.start_), value_(other.value_)
{
    setFlags(uint16_t(kPointFlags | (other.isTouched() ? kTouchFlag : 0)));
}

std::ostream& MParamEvent::printOn(std::ostream& out) const
{
    out << getClassName() << " F " << getFlags();
    out.width(8);
    out.precision(4);
    out << " S " << getStart() << " L " << getLength() << " O " << getOffset() << ' ' << value_ << '\n';
    return out;
}

bool MParamEvent::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    // The old tag comes first in the record, so it must be consumed before the start, or the
    // double would begin four bytes early.
    if (archive.getClassVersion() == 0) {
        int32_t tag = 0;
        if (!stream->readInt32(tag))
            return false;
        getAttributes().setInt64(kTagId, int64_t(tag));
    }
    double start = 0.0;
    float value = 0.0f;
    // A point at no finite time, or of no finite value, has no place on the curve.
    if (!stream->readDouble(start) || !stream->readFloat(value) || !std::isfinite(start) || !std::isfinite(value))
        return false;
    // Both numbers are checked before either is stored, so a short or non-finite record leaves
    // start and value untouched.
    start_ = start;
    value_ = value;
    return archive.getError() == kArchiveNoError;
}

bool MParamEvent::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeDouble(start_) || !stream->writeFloat(value_))
        return false;
    return archive.getError() == kArchiveNoError;
}

bool MParamEvent::saveAttributes(FAttributes& attributes)
{
    attributes.setFloat("Start", start_);
    attributes.setFloat("Value", value_);
    return true;
}

bool MParamEvent::loadAttributes(FAttributes& attributes)
{
    // Seeding the locals with the current fields is what lets a missing key keep its old value.
    double start = start_;
    float value = value_;
    attributes.getDouble("Start", start);
    attributes.getFloat("Value", value);
    if (!std::isfinite(start) || !std::isfinite(value))
        return false;
    start_ = start;
    value_ = value;
    return true;
}

double MParamEvent::getLength() const
{
    const MParamEvent* next = getNext();
    return next ? next->start_ - start_ : kLastLength;
}

bool MParamEvent::getRange(double& start, double& end, bool) const
{
    const MParamEvent* previous = getPrevious();
    const MParamEvent* next = getNext();
    // With points at 1, 4 and 6, the middle one gives 1 to 6, though its length is only 2: the
    // line leading up to it bends too.
    start = previous ? previous->start_ : 0.0;
    end = next ? next->start_ : kLastChangeEnd;
    return true;
}

bool MParamEvent::getNextPoint(double& start, float& value) const
{
    const MParamEvent* next = getNext();
    const MParamEvent* from = next ? next : this;
    // The outputs are filled even when the result is false, so a caller then sees a flat line at
    // this point's value.
    start = from->start_;
    value = from->value_;
    return next != nullptr;
}

// --- MParamValueCommand -------------------------------------------------------------------

MParamValueCommand::MParamValueCommand(MParamEvent* point, MDataNode* node, float value)
    : MEventCommand(point, node), value_(value)
{
}

void MParamValueCommand::execute()
{
    auto* point = getPoint();
    if (!point)
        return;
    if (node_)
        node_->eventChanged(point, true);
    // With the point at 0.2 and 0.8 kept here, a run leaves 0.8 in the point and 0.2 here; the
    // next run reverses that.
    const float held = point->getValue();
    point->setValue(value_);
    value_ = held;
    if (node_)
        node_->changed(1);
}

bool MParamValueCommand::unite(MCommand* next)
{
    // Nothing is copied from the later command: after 0.2, 0.5, 0.8, with both run, this one still
    // keeps 0.2 and the point holds 0.8, so one undo spans both.
    auto* other = dynamic_cast<MParamValueCommand*>(next);
    return other && other->event_ == event_ && other->node_ == node_;
}

void registerAutomationPointClasses()
{
    registerClass<MParamEvent>(MEvent::classRecord(), &createDefaultInstance<MParamEvent>, MParamEvent::kStoredVersion);
    registerClass<MParamValueCommand>(MCommand::classRecord(), &createDefaultInstance<MParamValueCommand>);
}

} // namespace lumetra
