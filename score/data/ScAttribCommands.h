#pragma once
// The undoable changes of an event's score records and attribute objects. Each command
// holds a reference to everything it names and, after every execute and undo, tells the
// data node that the event changed and posts the node's change (hint 1).

#include "model/commands/MCommand.h"

#include <cstdint>

namespace lumetra {

class ScAttrib;

class MAddData : public MCommand {
    LUMETRA_DECLARE_CLASS(MAddData, MCommand)
public:
    MAddData() = default;
    MAddData(MEvent* event, MDataNode* node, ScAttrib* data);
    MAddData(const MAddData& other);
    ~MAddData() override;
    CmObject* clone() const override { return new MAddData(*this); }

    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    // Adds the record, making the event's collection when missing.
    void execute() override;
    // Takes the record out of the collection, which stays.
    void undo() override;

    MEvent* getEvent() const { return event_; }
    ScAttrib* getData() const { return data_; }

protected:
    void addRecord();
    void removeRecord();
    void announce();

    MEvent* event_ = nullptr;
    MDataNode* node_ = nullptr;
    ScAttrib* data_ = nullptr;
};

class MRemoveData : public MAddData {
    LUMETRA_DECLARE_CLASS(MRemoveData, MAddData)
public:
    MRemoveData() = default;
    MRemoveData(MEvent* event, MDataNode* node, ScAttrib* data) : MAddData(event, node, data) {}
    MRemoveData(const MRemoveData& other) = default;
    CmObject* clone() const override { return new MRemoveData(*this); }

    void execute() override;
    void undo() override;
};

// Puts the new record in the old one's place, then exchanges the two, so that undo is the
// same run again.
class MReplaceData : public MCommand {
    LUMETRA_DECLARE_CLASS(MReplaceData, MCommand)
public:
    MReplaceData() = default;
    MReplaceData(MEvent* event, MDataNode* node, ScAttrib* newData, ScAttrib* oldData);
    MReplaceData(const MReplaceData& other);
    ~MReplaceData() override;
    CmObject* clone() const override { return new MReplaceData(*this); }

    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override { execute(); }

    ScAttrib* getNewData() const { return newData_; }
    ScAttrib* getOldData() const { return oldData_; }

private:
    MEvent* event_ = nullptr;
    MDataNode* node_ = nullptr;
    ScAttrib* newData_ = nullptr;
    ScAttrib* oldData_ = nullptr;
};

// Exchanges the object under an attribute id of the event with the one the command holds
// (none removes the id); undo is the same exchange.
class MSetShared : public MCommand {
    LUMETRA_DECLARE_CLASS(MSetShared, MCommand)
public:
    MSetShared() = default;
    MSetShared(MEvent* event, MDataNode* node, CmObject* object, uint32_t attributeId);
    MSetShared(const MSetShared& other);
    ~MSetShared() override;
    CmObject* clone() const override { return new MSetShared(*this); }

    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override { execute(); }

    CmObject* getObject() const { return object_; }

private:
    MEvent* event_ = nullptr;
    MDataNode* node_ = nullptr;
    CmObject* object_ = nullptr;
    uint32_t attributeId_ = 0;
};

// Sets or removes one staff settings record in the attribute list of the event that owns the
// staff's settings (none removes the id) and keeps the record that was there, so that undo
// is the same exchange. Changes no data node: the score rereads its staff settings.
class MSetStaffParam : public MCommand {
    LUMETRA_DECLARE_CLASS(MSetStaffParam, MCommand)
public:
    MSetStaffParam() = default;
    MSetStaffParam(MEvent* owner, CmObject* value, uint32_t attributeId);
    MSetStaffParam(const MSetStaffParam& other);
    ~MSetStaffParam() override;
    CmObject* clone() const override { return new MSetStaffParam(*this); }

    void collectObjects(CmLinkedList*, CmLinkedList*) override {}
    void execute() override;
    void undo() override { execute(); }

    MEvent* getOwner() const { return owner_; }
    CmObject* getValue() const { return value_; }
    uint32_t getAttributeId() const { return attributeId_; }

private:
    MEvent* owner_ = nullptr;
    CmObject* value_ = nullptr;
    uint32_t attributeId_ = 0;
};

void registerScoreAttribCommandClasses();

} // namespace lumetra
