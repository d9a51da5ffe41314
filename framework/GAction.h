#pragma once
// Actions: the one form in which a user's intent travels. An action names what is to be
// done by a category and a name, carries its arguments as named attributes, may hold
// sub-actions that are executed, undone and redone with it, and is either offered to the
// handlers of the interface (perform, query) or executed against its target.

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

#include <cstdint>

namespace lumetra {

class FMessage;
class CmString;

// Message identifiers of the action protocol; each message carries the action as the
// object attribute "Action".
enum GActionMessage : uint32_t {
    kActionPerform = 2000,
    kActionQuery = 2001,
    kActionExecute = 2002,
    kActionUndo = 2003,
    kActionRedo = 2004,
    kContextMenu = 2005, // fill the context menu given as "ContextMenu"
};

// A receiver's answer to an action message: 0 not its business, positive handled or
// available, negative refused; inside an editor 2 asks the controller to perform it
// (setMessageAnswer and offerMessage, foundation/messaging/FMessage.h).

class GAction;

// A test that picks actions out of action trees and processors. Whoever makes one deletes
// it.
class GActionFilter {
public:
    virtual ~GActionFilter() = default;
    virtual bool accept(GAction* action) = 0;
};

class GActionAttribute : public CmObject {
    LUMETRA_DECLARE_CLASS(GActionAttribute, CmObject)
public:
    // Kind bits.
    static constexpr uint16_t kRetained = 1;
    static constexpr uint16_t kObject = 2;
    static constexpr uint16_t kInteger = 4;

    GActionAttribute(const char* name, CmObject* object, bool retain);
    GActionAttribute(const char* name, int32_t value);
    // A retained FShared object is retained again; any other retained object is cloned,
    // so that the copy owns its own.
    GActionAttribute(const GActionAttribute& other);
    GActionAttribute& operator=(const GActionAttribute&) = delete;
    ~GActionAttribute() override;

    CmObject* clone() const override { return new GActionAttribute(*this); }
    std::ostream& printOn(std::ostream& out) const override;

    const CmStr& getName() const { return name_; }
    uint16_t getKind() const { return kind_; }
    CmObject* getObject() const { return (kind_ & kObject) ? reinterpret_cast<CmObject*>(value_) : nullptr; }
    int32_t getInt() const { return static_cast<int32_t>(value_); }
    // Stores the object, releasing the old one when it was held, retaining the new one
    // when asked to; the retained bit follows.
    void setObject(CmObject* object, bool retain);

private:
    CmStr name_;
    uintptr_t value_ = 0;
    uint16_t kind_ = 0;
};

class GAction : public FShared {
    LUMETRA_DECLARE_CLASS(GAction, FShared)
public:
    GAction() : GAction(nullptr, nullptr) {}
    GAction(const char* category, const char* name);
    // The same flag, target, texts, and clones of the attributes and sub-actions.
    GAction(const GAction& other);
    GAction& operator=(const GAction&) = delete;
    ~GAction() override;

    CmObject* clone() const override { return new GAction(*this); }
    // A new action with the category, name, description and copies of the attributes;
    // not reversible, no target, no sub-actions. The caller holds its reference.
    GAction* duplicate() const;

    const CmStr& getCategory() const { return category_; }
    void setCategory(const char* category) { category_ = category; }
    const CmStr& getName() const { return name_; }
    void setName(const char* name) { name_ = name; }
    const CmStr& getDescription() const { return description_; }
    void setDescription(const char* description) { description_ = description; }
    bool isReversible() const { return reversible_; }
    void setReversible(bool reversible) { reversible_ = reversible; }
    // The target is not retained.
    CmObject* getTarget() const { return target_; }
    void setTarget(CmObject* target) { target_ = target; }
    bool is(const char* category, const char* name) const;

    // Attributes: lookups take the first whose name matches exactly.
    bool addAttribute(const char* name, CmObject* object, bool retain);
    bool setAttribute(const char* name, CmObject* object, bool retain);
    CmObject* getAttribute(const char* name) const;
    bool addIntAttribute(const char* name, int32_t value);
    int32_t getIntAttribute(const char* name) const;
    bool removeAttribute(const char* name);
    void removeAllAttributes();
    const CmLinkedList& getAttributes() const { return attributes_; }

    // Sub-actions. addSubAction takes over the caller's reference.
    void addSubAction(GAction* action);
    // Removes the action anywhere in the tree; a parent left without any target in its
    // subtree goes with it (but not its own parent).
    bool removeSubAction(GAction* action);
    // Every nested sub-action, depth-first pre-order, appended unretained. True.
    bool collectSubActions(CmLinkedList& list) const;
    int32_t countSubActions(bool recursive) const;
    GAction* findSubAction(GActionFilter& filter) const;
    const CmLinkedList& getSubActions() const { return subActions_; }
    bool hasTarget() const;
    bool refersTo(const CmObject* object) const;

    // Offered to the interface as message 2000; the first non-zero answer, -1 while
    // delivery is blocked.
    int32_t perform();
    // Message 2001; true when the first non-zero answer is positive.
    bool query();
    // Sub-actions first, then the own target. Each returns 1.
    int32_t execute();
    int32_t undo();
    int32_t redo();
    // Asks the targets of the tree to describe the action into `text`; true when one
    // answered exactly 1.
    bool getTargetDescription(CmString* text);

    std::ostream& printOn(std::ostream& out) const override;

private:
    GActionAttribute* findAttribute(const char* name) const;
    // Sends the message with the attribute "Action" to the own target; its answer.
    int32_t sendToTarget(uint32_t identifier);

    bool reversible_ = false;
    CmObject* target_ = nullptr;
    CmStr description_;
    CmStr category_;
    CmStr name_;
    CmLinkedList attributes_;
    CmLinkedList subActions_;
};

void registerActionClasses();

} // namespace lumetra
