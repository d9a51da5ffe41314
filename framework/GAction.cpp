/*
 * Carries out the life of an action: its named attributes, its tree of sub-actions, and the
 * messages that take it to its handlers. perform and query wrap the action in a message and offer
 * it along a route of interface objects until one answers. execute, undo and redo instead walk the
 * sub-actions and then message the action's own target. Both lists own their elements, while
 * targets are plain pointers that must outlive their use here. Removal and search work recursively
 * on the same tree.
 */
#include "framework/GAction.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"
#include "framework/GApplicationHooks.h"

#include <cstring>
#include <ios>
#include <ostream>
#include <vector>

namespace lumetra {

namespace {

// The first non-zero answer of the receivers, in order; 0 when all answer 0.
template <class Receivers>
int32_t offerInTurn(FMessage* message, const Receivers& receivers)
{
    // Null receivers are skipped, so the route may contain gaps such as a missing front window. A
    // negative answer also ends the round: with answers 0, -1, 1 the result is -1 and the third
    // receiver is not asked.
    for (CmObject* receiver : receivers)
        if (receiver)
            if (const int32_t answer = offerMessage(receiver, message))
                return answer;
    return 0;
}

// The route of perform (with the panel) and query (without), in order, application last.
int32_t offerToInterface(FMessage* message, bool withPanel)
{
    GApplicationHooks& hooks = GApplicationHooks::get();
    std::vector<CmObject*> route;
    // The front panel goes ahead of the document window, so it can take an action before the
    // document sees it.
    if (withPanel)
        route.push_back(hooks.getFrontPanel());
    route.push_back(hooks.getFrontDocumentWindow());
    for (int32_t i = 0; i < hooks.countCommandTargets(); ++i)
        route.push_back(hooks.getCommandTarget(i));
    route.push_back(hooks.getApplication());
    return offerInTurn(message, route);
}

// Holds one reference to a message for the length of a scope, so that each return path releases
// it. Copying is deleted because two holders would release the same reference twice.
struct ActionMessage {
    FMessage* message;
    ActionMessage(uint32_t identifier, GAction* action) : message(new FMessage(identifier))
    {
        message->setObject("Action", action, 0);
    }
    ActionMessage(const char* name, GAction* action) : message(new FMessage(name))
    {
        message->setObject("Action", action, 0);
    }
    ~ActionMessage() { message->release(); }
    ActionMessage(const ActionMessage&) = delete;
    ActionMessage& operator=(const ActionMessage&) = delete;
};

// The function must not add to or remove from the list, as the iterator is still walking it;
// callers that change the list collect first and act afterwards. The cast relies on the list
// holding nothing but actions.
template <class Function>
void forEachSubAction(const CmLinkedList& list, Function function)
{
    CmIterator* it = list.newIterator();
    while (CmObject* element = it->next())
        function(static_cast<GAction*>(element));
    delete it;
}
} // namespace

// ---- GActionAttribute

GActionAttribute::GActionAttribute(const char* name, CmObject* object, bool retain) : name_(name)
{
    // value_ is still 0 here, so setObject finds no earlier object to release.
    kind_ = kObject;
    setObject(object, retain);
}

// The value passes through uint32_t so that a negative number is not sign-extended into a wider
// uintptr_t: -1 is stored as 0xFFFFFFFF, and getInt turns it back into -1.
GActionAttribute::GActionAttribute(const char* name, int32_t value)
    : name_(name), value_(static_cast<uintptr_t>(static_cast<uint32_t>(value))), kind_(kInteger)
{
}

GActionAttribute::GActionAttribute(const GActionAttribute& other)
    : CmObject(other), name_(other.name_), value_(other.value_), kind_(other.kind_)
{
    CmObject* object = getObject();
    // The copied kind still has the retained bit, so the copy's destructor will release once; the
    // retain or clone here supplies the reference for that. Without the bit both attributes simply
    // point to the same object.
    if ((kind_ & kRetained) && object) {
        if (object->isA("FShared"))
            object->retain();
        else
            value_ = reinterpret_cast<uintptr_t>(object->clone());
    }
}

GActionAttribute::~GActionAttribute()
{
    if ((kind_ & kRetained) && getObject())
        getObject()->release();
}

void GActionAttribute::setObject(CmObject* object, bool retain)
{
    // For an integer attribute getObject gives null, so its number is never taken for a pointer.
    // The attribute then becomes an object attribute and the number is lost.
    CmObject* old = getObject();
    const bool held = kind_ & kRetained;
    if ((kind_ & kObject) && old == object && held == retain && value_ != 0)
        return;
    // Retaining comes before releasing: when the same object is stored again with another retain
    // flag, it must not lose its last reference in between.
    if (retain && object)
        object->retain();
    if (held && old)
        old->release();
    value_ = reinterpret_cast<uintptr_t>(object);
    kind_ = static_cast<uint16_t>(kObject | (retain ? kRetained : 0));
}

std::ostream& GActionAttribute::printOn(std::ostream& out) const
{
    out << "Action Attribute - " << name_.text();
    if (kind_ & kInteger) {
        out << ": 0x" << std::hex << static_cast<uint32_t>(getInt()) << std::dec << '\n';
    } else {
        out << '\n';
        if (CmObject* object = getObject())
            object->printOn(out);
    }
    return out;
}

// ---- GAction

GAction::GAction(const char* category, const char* name) : category_(category), name_(name)
{
    // With both lists owning their elements, removing an element or destroying the action also
    // gives up the element, which is why the destructor has nothing to do.
    attributes_.setOwnershipMode(CmContainer::kModeOwned);
    subActions_.setOwnershipMode(CmContainer::kModeOwned);
}

GAction::GAction(const GAction& other)
    : FShared(other), reversible_(other.reversible_), target_(other.target_), description_(other.description_),
      category_(other.category_), name_(other.name_)
{
    // Mode 1 copies clone element by element.
    attributes_.copyFrom(other.attributes_);
    subActions_.copyFrom(other.subActions_);
}

GAction::~GAction() = default;

GAction* GAction::duplicate() const
{
    GAction* copy = new GAction(category_.text(), name_.text());
    copy->description_ = description_;
    copy->attributes_.copyFrom(attributes_);
    return copy;
}

bool GAction::is(const char* category, const char* name) const
{
    // A null argument is compared as empty text, so it matches an action whose category or name is
    // empty.
    return std::strcmp(category_.text(), category ? category : "") == 0 &&
           std::strcmp(name_.text(), name ? name : "") == 0;
}

GActionAttribute* GAction::findAttribute(const char* name) const
{
    const char* wanted = name ? name : "";
    GActionAttribute* found = nullptr;
    CmIterator* it = attributes_.newIterator();
    while (CmObject* element = it->next()) {
        auto* attribute = static_cast<GActionAttribute*>(element);
        if (std::strcmp(attribute->getName().text(), wanted) == 0) {
            found = attribute;
            break;
        }
    }
    // The loop leaves by break rather than return so that the iterator is deleted on a hit as
    // well.
    delete it;
    return found;
}

bool GAction::addAttribute(const char* name, CmObject* object, bool retain)
{
    // No check is made for an existing name. After adding "Value" twice, lookups see the first
    // entry, and the second only shows once removeAttribute has taken the first away.
    attributes_.addLast(new GActionAttribute(name, object, retain));
    return true;
}

bool GAction::setAttribute(const char* name, CmObject* object, bool retain)
{
    if (GActionAttribute* attribute = findAttribute(name)) {
        attribute->setObject(object, retain);
        return true;
    }
    return addAttribute(name, object, retain);
}

CmObject* GAction::getAttribute(const char* name) const
{
    GActionAttribute* attribute = findAttribute(name);
    // Null can mean that the name is missing, that the attribute holds an integer, or that a null
    // object was stored.
    return attribute ? attribute->getObject() : nullptr;
}

bool GAction::addIntAttribute(const char* name, int32_t value)
{
    attributes_.addLast(new GActionAttribute(name, value));
    return true;
}

int32_t GAction::getIntAttribute(const char* name) const
{
    GActionAttribute* attribute = findAttribute(name);
    // A missing attribute and a stored 0 look the same to the caller.
    return attribute ? attribute->getInt() : 0;
}

bool GAction::removeAttribute(const char* name)
{
    GActionAttribute* attribute = findAttribute(name);
    return attribute && attributes_.remove(attribute);
}

void GAction::removeAllAttributes() { attributes_.removeAll(); }

void GAction::addSubAction(GAction* action)
{
    if (action)
        subActions_.addLast(action);
}

bool GAction::removeSubAction(GAction* action)
{
    if (subActions_.isEmpty() || !action)
        return false;
    // A direct child is removed at once, whether or not this action still has a target afterwards.
    // Only when it is no direct child are the subtrees searched, and the first one that contains
    // it ends the search.
    if (subActions_.containsIdentical(action))
        return subActions_.remove(action);
    GAction* parent = nullptr;
    forEachSubAction(subActions_, [&](GAction* sub) {
        if (!parent && sub->removeSubAction(action))
            parent = sub;
    });
    if (!parent)
        return false;
    // The child that led to the removed action goes too if its subtree has no target left, since
    // executing it would reach nobody. The action on which the call was made stays; its holder has
    // to make this test, as GActionProcessor::removeFrom does.
    if (!parent->hasTarget())
        subActions_.remove(parent);
    return true;
}

bool GAction::collectSubActions(CmLinkedList& list) const
{
    forEachSubAction(subActions_, [&](GAction* sub) {
        list.addLast(sub);
        sub->collectSubActions(list);
    });
    return true;
}

int32_t GAction::countSubActions(bool recursive) const
{
    // With two direct sub-actions, one of which holds three more, the plain count is 2 and the
    // recursive count is 5.
    int32_t count = subActions_.getCount();
    if (recursive)
        forEachSubAction(subActions_, [&](GAction* sub) { count += sub->countSubActions(true); });
    return count;
}

GAction* GAction::findSubAction(GActionFilter& filter) const
{
    GAction* found = nullptr;
    CmIterator* it = subActions_.newIterator();
    while (!found)
        if (auto* sub = static_cast<GAction*>(it->next()))
            found = filter.accept(sub) ? sub : sub->findSubAction(filter);
        else
            break;
    delete it;
    return found;
}

bool GAction::hasTarget() const
{
    if (target_)
        return true;
    bool found = false;
    forEachSubAction(subActions_, [&](GAction* sub) { found = found || sub->hasTarget(); });
    return found;
}

bool GAction::refersTo(const CmObject* object) const
{
    if (target_ == object)
        return true;
    bool found = false;
    forEachSubAction(subActions_, [&](GAction* sub) { found = found || sub->refersTo(object); });
    return found;
}

int32_t GAction::perform()
{
    // Delivery is probed by blocking it and putting the old state back at once.
    FMessenger* messenger = FMessenger::getMessenger();
    // Without a messenger the result is the same -1 as for blocked delivery, and no handler has
    // been asked.
    if (!messenger)
        return -1;
    const bool wasBlocked = messenger->setBlocked(true);
    messenger->setBlocked(wasBlocked);
    if (wasBlocked)
        return -1;
    ActionMessage message(kActionPerform, this);
    return offerToInterface(message.message, true);
}

bool GAction::query()
{
    ActionMessage message(kActionQuery, this);
    // A refusal is negative and also ends the round, so a later receiver that would accept cannot
    // make the result true.
    return offerToInterface(message.message, false) > 0;
}

int32_t GAction::sendToTarget(uint32_t identifier)
{
    if (!target_)
        return 0;
    ActionMessage message(identifier, this);
    return offerMessage(target_, message.message);
}

int32_t GAction::execute()
{
    std::vector<GAction*> dropped;
    forEachSubAction(subActions_, [&](GAction* sub) {
        sub->execute();
        // The flag is read after the sub-action ran, because execute can switch it on when nested
        // reversible actions remain.
        if (!sub->isReversible())
            dropped.push_back(sub);
    });
    // Sub-actions that cannot be undone leave the tree, so a later undo or redo does not reach
    // them. Removal waits until the iteration above has ended.
    for (GAction* sub : dropped)
        subActions_.remove(sub);
    sendToTarget(kActionExecute);
    // One remaining sub-action is enough to make the whole action reversible. The flag is only
    // ever raised here, so an action marked reversible beforehand stays so even with no
    // sub-actions.
    if (!subActions_.isEmpty())
        reversible_ = true;
    return 1;
}

int32_t GAction::undo()
{
    std::vector<GAction*> subs;
    forEachSubAction(subActions_, [&](GAction* sub) { subs.push_back(sub); });
    // Later sub-actions may build on earlier ones, so they are undone backwards: for A, B, C the
    // order is C, B, A, then this action's own target.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        (*it)->undo();
    sendToTarget(kActionUndo);
    return 1;
}

int32_t GAction::redo()
{
    // Redo runs forwards like execute but drops nothing, since execute has already removed what
    // cannot be undone.
    forEachSubAction(subActions_, [&](GAction* sub) { sub->redo(); });
    sendToTarget(kActionRedo);
    return 1;
}

bool GAction::getTargetDescription(CmString* text)
{
    bool answered = false;
    if (target_) {
        ActionMessage message("Get Action Description", this);
        message.message->setObject("String", text, 0);
        // Only an answer of exactly 1 counts. The sub-actions are asked even after a success, and
        // all targets are handed the same text object.
        answered = offerMessage(target_, message.message) == 1;
    }
    forEachSubAction(subActions_, [&](GAction* sub) {
        if (sub->getTargetDescription(text))
            answered = true;
    });
    return answered;
}

std::ostream& GAction::printOn(std::ostream& out) const
{
    out << "Action " << category_.text() << "-" << name_.text() << " " << description_.text();
    if (reversible_)
        out << " Reversible";
    out << '\n';
    if (target_) {
        out << "Action Target ";
        target_->printOn(out);
    } else {
        out << "No Action Target\n";
    }
    CmIterator* it = attributes_.newIterator();
    while (CmObject* element = it->next())
        element->printOn(out);
    delete it;
    forEachSubAction(subActions_, [&](GAction* sub) { sub->printOn(out); });
    return out;
}

void registerActionClasses()
{
    registerClass<GAction>(FShared::classRecord(), &createDefaultInstance<GAction>);
    // An attribute has no default constructor, so it is registered without a function to create
    // one, unlike GAction.
    registerClass<GActionAttribute>(CmObject::classRecord(), nullptr);
}

} // namespace lumetra
