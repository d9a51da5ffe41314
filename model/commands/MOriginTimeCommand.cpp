/*
 * Swaps a media item's origin time with the stored one, and registers the command class.
 */
#include "model/commands/MOriginTimeCommand.h"

#include "foundation/object/FClass.h"
#include "model/PMediaDescriptor.h"
#include "model/commands/MCommandSupport.h"

namespace lumetra {

void MOriginTimeCommand::collectObjects(CmLinkedList* nodes, CmLinkedList*) { commands::collect(nodes, item_); }

void MOriginTimeCommand::execute()
{
    if (!item_) {
        setFlag(kChanged, false);
        return;
    }
    // Read before the setter overwrites it, or the value needed for undo would be lost. Without an
    // item, time_ stays as it was.
    const double previous = item_->getOriginTime();
    item_->setOriginTime(time_);
    time_ = previous;
}

void registerOriginTimeCommandClasses()
{
    registerClass<MOriginTimeCommand>(MCommand::classRecord(), &createDefaultInstance<MOriginTimeCommand>);
}

} // namespace lumetra
