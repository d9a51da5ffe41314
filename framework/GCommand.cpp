/*
 * Turns a menu choice, a control's value or a key press into an action that is built, performed
 * and released on the spot. Messages and value changes both end in execute(), and isEnabled()
 * builds the same kind of action but only queries it. A macro runs its members while one macro
 * action, shared through the statics of GActionProcessorBase, is open, then hands that action to
 * the recorded processor as a single step.
 */
#include "framework/GCommand.h"

#include "foundation/messaging/FIDSet.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UDesktop.h"

#include <algorithm>

namespace lumetra {

namespace {
// A null or empty name gives an empty text without asking the translator.
const char* translatedName(const char* name) { return name && *name ? UTranslator::instance().translate(name) : ""; }
} // namespace

bool isModalDialogOpen()
{
    UDesktop* desktop = UDesktop::getDesktop();
    return desktop && desktop->getModalDialog();
}

FIDSet& GCommand::getIdentities()
{
    // Never destroyed: commands live until the program ends.
    static FIDSet* identities = new FIDSet(0, INT32_MAX);
    return *identities;
}

GCommand::GCommand(const char* category, const char* name, const UKeyCode& key)
    : category_(category), name_(name), displayName_(translatedName(name)), identity_(getIdentities().nextID())
{
    // Goes through addKey(), so an all-zero key leaves the command without a default key.
    addKey(key);
}

GCommand::GCommand(const char* category, const char* name, const char* displayName)
    : category_(category), name_(name), displayName_(displayName ? displayName : translatedName(name)),
      identity_(getIdentities().nextID())
{
}

void GCommand::addKey(const UKeyCode& key)
{
    if (key.character || key.virtualKey || key.modifiers)
        keys_.push_back(key);
}

UKeyCode GCommand::getKey(int32_t index) const
{
    return index >= 0 && index < countKeys() ? keys_[size_t(index)] : UKeyCode();
}

bool GCommand::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    switch (message->getID()) {
    case kMenuChosen:
        execute(0);
        // The answer is 1 whatever execute() returned, even if a modal dialog kept the command
        // from running.
        setMessageAnswer(message, 1);
        return true;
    case kMenuEnable:
        setMessageAnswer(message, isEnabled() ? 1 : -1);
        return true;
    default:
        return false;
    }
}

void GCommand::update(CmObject* sender, int32_t)
{
    // A value going back to zero, as when a button is let go, does not run the command again.
    if (sender && sender->isA("UValue") && static_cast<UValue*>(sender)->getValue() != 0)
        execute(0);
}

int32_t GCommand::execute(int32_t key)
{
    // The -1 also ends a macro that has this command as a member.
    if (isModalDialogOpen())
        return -1;
    GAction* action = new GAction(category_.text(), name_.text());
    action->setDescription(displayName_.isEmpty() ? name_.text() : displayName_.text());
    if (key != 0)
        action->addIntAttribute("KeyCommand", key);
    const int32_t answer = action->perform();
    action->release();
    return answer;
}

bool GCommand::isEnabled()
{
    // A fresh action is needed because the question goes to the handlers by category and name.
    GAction* action = new GAction(category_.text(), name_.text());
    const bool enabled = action->query();
    action->release();
    return enabled;
}

GMacroCommand::GMacroCommand(const char* name, const char* displayName) : GCommand("Macro", name, displayName) {}

void GMacroCommand::addCommand(GCommand* command)
{
    if (command)
        members_.push_back(command);
}

void GMacroCommand::insertCommand(GCommand* command, int32_t index)
{
    if (!command)
        return;
    // With three members, index 9 becomes 3 and appends, and -2 becomes 0 and inserts in front.
    index = std::clamp(index, 0, countCommands());
    members_.insert(members_.begin() + index, command);
}

void GMacroCommand::removeCommandAt(int32_t index)
{
    if (index >= 0 && index < countCommands())
        members_.erase(members_.begin() + index);
}

GCommand* GMacroCommand::getCommandAt(int32_t index) const
{
    return index >= 0 && index < countCommands() ? members_[size_t(index)] : nullptr;
}

void GMacroCommand::removeCommand(const GCommand* command)
{
    // A command may occur in a macro several times; all its occurrences go, so no pointer to it is
    // left.
    std::erase(members_, command);
}

// The empty test must come first, since front() of an empty vector is undefined.
bool GMacroCommand::isEnabled() { return !members_.empty() && members_.front()->isEnabled(); }

int32_t GMacroCommand::execute(int32_t key)
{
    // The answer is 0 and not -1, so an empty macro inside another one does not stop the outer
    // run.
    if (isModalDialogOpen() || members_.empty())
        return 0;
    // Read before the members run, because their actions may set the recorded processor. A nested
    // run leaves the open macro action to the outer one.
    const bool nested = GActionProcessorBase::getRecordedProcessor() != nullptr;
    if (!GActionProcessorBase::getMacroAction()) {
        GAction* macro = new GAction("Macro", name_.text());
        macro->setDescription(displayName_.isEmpty() ? name_.text() : displayName_.text());
        GActionProcessorBase::setMacroAction(macro);
    }
    int32_t answer = 0;
    // A copy: a member may edit the macro it runs in.
    const std::vector<GCommand*> members = members_;
    for (GCommand* member : members) {
        answer = member->execute(key);
        // The remaining members are skipped, but what the earlier ones recorded is still kept as a
        // step below.
        if (answer == -1)
            break;
    }
    if (nested)
        return answer;
    GAction* macro = GActionProcessorBase::getMacroAction();
    // A macro among the members may already have closed and released the macro action.
    if (!macro)
        return answer;
    GActionProcessorBase* processor = GActionProcessorBase::getRecordedProcessor();
    // Both statics are cleared before add(), which would otherwise run with a macro still open,
    // and before the release, which would leave a dangling pointer.
    GActionProcessorBase::setMacroAction(nullptr);
    GActionProcessorBase::setRecordedProcessor(nullptr);
    // Recorded sub-actions turn the answer into 1, replacing the last member's answer. Without
    // them nothing is added and the macro action is just released.
    if (macro->countSubActions(false) > 0) {
        answer = 1;
        macro->setReversible(true);
        if (processor)
            processor->add(macro);
    }
    macro->release();
    return answer;
}

void registerUserCommandClasses()
{
    const FClass& command = registerClass<GCommand>(CmObject::classRecord(), &createDefaultInstance<GCommand>);
    // Needs the record returned for the base class, so GCommand has to be registered first.
    registerClass<GMacroCommand>(&command, &createDefaultInstance<GMacroCommand>);
}

} // namespace lumetra
