/*
 * Hands the held node to the shared collector and leaves the events list untouched.
 */
#include "editors/midi/MDummyCommand.h"

#include "model/MDataNode.h"
#include "model/commands/MCommandSupport.h"

namespace lumetra {

void MDummyCommand::collectObjects(CmLinkedList* nodes, CmLinkedList*) { commands::collect(nodes, node_); }

} // namespace lumetra
