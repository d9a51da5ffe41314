/*
 * Works out an event's new length after a time stretch and queues the commands that apply it. The
 * constructor only stores what it is given; the work happens in execute, which must run after the
 * process command and before the macro it fills, as the length depends on the frames the process
 * inserted.
 */
#include "audio/editing/functions/PTimeStretchPostCommand.h"

#include "audio/clips/PAudioClip.h"
#include "audio/editing/MAudioEventCommands.h"
#include "audio/editing/PAudioProcessCommand.h"
#include "foundation/object/FClass.h"
#include "model/commands/MMoveCommand.h"
#include "project/tracks/audio/MAudioEvent.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

PTimeStretchPostCommand::PTimeStretchPostCommand(MMacroCommand* macro, PAudioProcessCommand* process,
                                                 PAudioClip* newClip, MAudioEvent* event, MDataNode* node,
                                                 bool setStart, double start, int32_t offset)
    : macro_(macro), process_(process), newClip_(newClip), event_(event), node_(node), setStart_(setStart),
      start_(start), offset_(offset)
{
}

PTimeStretchPostCommand::PTimeStretchPostCommand(const PTimeStretchPostCommand& other)
    : MCommand(other), macro_(other.macro_), process_(other.process_), newClip_(other.newClip_), event_(other.event_),
      node_(other.node_), setStart_(other.setStart_), start_(other.start_), offset_(other.offset_)
{
    if (newClip_)
        newClip_->retain();
}

PTimeStretchPostCommand::~PTimeStretchPostCommand()
{
    if (newClip_)
        newClip_->release();
}

void PTimeStretchPostCommand::execute()
{
    if (!process_ || !process_->hasFlag(kChanged) || !macro_ || !event_) {
        // Nothing was stretched: the action gives back what it did so far and stops.
        setFlag(kFailed, true);
        setFlag(kChanged, false);
        return;
    }
    // The replacement goes in ahead of the resize. It takes over the reference on the new clip, so
    // the pointer is cleared to keep the destructor from releasing it too.
    if (newClip_) {
        auto* replace = new MAudioClipReplaceCommand(event_, node_, newClip_);
        replace->setFlags(int16_t(replace->getFlags() | MAudioClipReplaceCommand::kCreatorFlags));
        macro_->addCommand(replace);
        newClip_ = nullptr;
    }
    // An event of 48000 with 12000 inserted frames becomes 60000. The sum is truncated and clamped
    // first, since converting an out-of-range double to int32_t is undefined.
    const double grown = event_->getLength() + double(process_->getInsertedFrames());
    const int32_t length = int32_t(std::clamp(std::trunc(grown), double(INT32_MIN), double(INT32_MAX)));
    // Without setStart_ the 0.0 is only a filler, and clearing kApplyStart keeps it from being
    // applied as a start.
    auto* size = new MSizeCommand(event_, node_, setStart_ ? start_ : 0.0, double(length), double(offset_));
    if (!setStart_)
        size->setFlag(MSizeCommand::kApplyStart, false);
    macro_->addCommand(size);
    // The macro after this command carries the changes; this one is never kept.
    setFlag(kChanged, false);
}

void registerTimeStretchPostCommand()
{
    registerClass<PTimeStretchPostCommand>(MCommand::classRecord(), &createDefaultInstance<PTimeStretchPostCommand>);
}

} // namespace lumetra
