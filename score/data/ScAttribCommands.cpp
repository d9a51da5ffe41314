/*
 * Runs and reverses changes to the records and attribute objects of an event. Adding and removing
 * are mirror images built on the same two helpers, while the replace and set commands swap what
 * they hold with what the event holds, so a second run restores the first state. The constructors
 * retain what they are given and the destructors release it, which keeps an object alive while it
 * is out of the event. The record commands and MSetShared then notify the data node;
 * MSetStaffParam broadcasts to the score views instead.
 */
#include "score/data/ScAttribCommands.h"

#include "foundation/object/FClass.h"
#include "model/MDataNode.h"
#include "model/commands/MCommandSupport.h"
#include "score/data/ScAttrib.h"
#include "score/data/ScoreViews.h"

namespace lumetra {

namespace {

template <class T>
void drop(T*& object)
{
    if (object)
        object->release();
    object = nullptr;
}

void announceChange(MDataNode* node, MEvent* event)
{
    // The node is told only when both pointers are set, so a default-constructed command passes
    // through without a call.
    if (!node || !event)
        return;
    node->eventChanged(event, false);
    node->deferChanged(1);
}

// Puts `object` under the id (none removes it) and hands back, retained, what was there.
void exchangeAttribute(MEvent* event, uint32_t attributeId, CmObject*& object)
{
    FAttributeList& list = event->getAttributes();
    // The old object is retained before the list lets go of it, otherwise the replacement could
    // destroy it. The list takes its own reference to the new one, so the command drops its own.
    // With A under the id and B in the command, one run leaves B under the id and A in the
    // command; the next run reverses that. A null `previous` makes the next run remove the id.
    CmObject* previous = retainIfSet(list.getObject(attributeId));
    if (object) {
        list.setObject(attributeId, object, CmContainer::kModeShared);
        drop(object);
    } else {
        list.remove(attributeId);
    }
    object = previous;
}

void collectPair(CmLinkedList* nodes, CmLinkedList* events, MDataNode* node, MEvent* event)
{
    commands::collect(nodes, node);
    commands::collect(events, event);
}

} // namespace

// --- MAddData / MRemoveData ------------------------------------------------------------------

MAddData::MAddData(MEvent* event, MDataNode* node, ScAttrib* data)
    : event_(retainIfSet(event)), node_(retainIfSet(node)), data_(retainIfSet(data))
{
}

// The copy takes references of its own because both destructors will release.
MAddData::MAddData(const MAddData& other)
    : MCommand(other), event_(retainIfSet(other.event_)), node_(retainIfSet(other.node_)), data_(retainIfSet(other.data_))
{
}

MAddData::~MAddData()
{
    drop(data_);
    drop(node_);
    drop(event_);
}

void MAddData::collectObjects(CmLinkedList* nodes, CmLinkedList* events) { collectPair(nodes, events, node_, event_); }

void MAddData::addRecord()
{
    // A null record is tested first so that it does not create an empty collection; a null event
    // yields no collection.
    if (data_)
        if (CmAttribCollection* collection = scoreAttributesOf(event_, true))
            collection->add(data_);
}

void MAddData::removeRecord()
{
    // Asking without `make` means an undo never creates a collection just to remove from it. The
    // command's own reference keeps the record alive for a later addRecord.
    if (CmAttribCollection* collection = scoreAttributesOf(event_, false))
        collection->remove(data_);
}

void MAddData::announce() { announceChange(node_, event_); }

void MAddData::execute()
{
    addRecord();
    announce();
}

void MAddData::undo()
{
    removeRecord();
    announce();
}

void MRemoveData::execute()
{
    removeRecord();
    announce();
}

void MRemoveData::undo()
{
    addRecord();
    announce();
}

// --- MReplaceData ----------------------------------------------------------------------------

MReplaceData::MReplaceData(MEvent* event, MDataNode* node, ScAttrib* newData, ScAttrib* oldData)
    : event_(retainIfSet(event)), node_(retainIfSet(node)), newData_(retainIfSet(newData)), oldData_(retainIfSet(oldData))
{
}

MReplaceData::MReplaceData(const MReplaceData& other)
    : MCommand(other), event_(retainIfSet(other.event_)), node_(retainIfSet(other.node_)),
      newData_(retainIfSet(other.newData_)), oldData_(retainIfSet(other.oldData_))
{
}

MReplaceData::~MReplaceData()
{
    drop(oldData_);
    drop(newData_);
    drop(node_);
    drop(event_);
}

void MReplaceData::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    collectPair(nodes, events, node_, event_);
}

void MReplaceData::execute()
{
    // Either side may be null, which turns the run into a plain add or a plain removal.
    if (oldData_)
        if (CmAttribCollection* collection = scoreAttributesOf(event_, false))
            collection->remove(oldData_);
    if (newData_)
        if (CmAttribCollection* collection = scoreAttributesOf(event_, true))
            collection->add(newData_);
    // After replacing A by B, newData_ is A and oldData_ is B, so the next run takes B out and
    // puts A back. getNewData therefore returns the record that was taken out once the command has
    // run.
    std::swap(newData_, oldData_);
    announceChange(node_, event_);
}

// --- MSetShared ------------------------------------------------------------------------------

MSetShared::MSetShared(MEvent* event, MDataNode* node, CmObject* object, uint32_t attributeId)
    : event_(retainIfSet(event)), node_(retainIfSet(node)), object_(retainIfSet(object)), attributeId_(attributeId)
{
}

MSetShared::MSetShared(const MSetShared& other)
    : MCommand(other), event_(retainIfSet(other.event_)), node_(retainIfSet(other.node_)),
      object_(retainIfSet(other.object_)), attributeId_(other.attributeId_)
{
}

MSetShared::~MSetShared()
{
    drop(object_);
    drop(node_);
    drop(event_);
}

void MSetShared::collectObjects(CmLinkedList* nodes, CmLinkedList* events) { collectPair(nodes, events, node_, event_); }

void MSetShared::execute()
{
    if (!event_)
        return;
    // From here on object_ is what the event held before, so getObject no longer returns the
    // object passed to the constructor.
    exchangeAttribute(event_, attributeId_, object_);
    announceChange(node_, event_);
}

// --- MSetStaffParam --------------------------------------------------------------------------

MSetStaffParam::MSetStaffParam(MEvent* owner, CmObject* value, uint32_t attributeId)
    : owner_(retainIfSet(owner)), value_(retainIfSet(value)), attributeId_(attributeId)
{
}

MSetStaffParam::MSetStaffParam(const MSetStaffParam& other)
    : MCommand(other), owner_(retainIfSet(other.owner_)), value_(retainIfSet(other.value_)), attributeId_(other.attributeId_)
{
}

MSetStaffParam::~MSetStaffParam()
{
    drop(value_);
    drop(owner_);
}

void MSetStaffParam::execute()
{
    // Without an owner nothing is exchanged, kChanged is cleared and the views get no broadcast.
    if (!owner_) {
        setFlag(kChanged, false);
        return;
    }
    exchangeAttribute(owner_, attributeId_, value_);
    // undo calls execute, so this same message goes out on the first run as well as on undo and
    // redo.
    ScoreViews::broadcast(ScoreViews::kStaffUndo);
}

void registerScoreAttribCommandClasses()
{
    // The creators build commands with null pointers, which is why the methods above test them.
    registerClass<MAddData>(MCommand::classRecord(), &createDefaultInstance<MAddData>);
    registerClass<MRemoveData>(MAddData::classRecord(), &createDefaultInstance<MRemoveData>);
    registerClass<MReplaceData>(MCommand::classRecord(), &createDefaultInstance<MReplaceData>);
    registerClass<MSetShared>(MCommand::classRecord(), &createDefaultInstance<MSetShared>);
    registerClass<MSetStaffParam>(MCommand::classRecord(), &createDefaultInstance<MSetStaffParam>);
}

} // namespace lumetra
