/*
 * Builds the messaging layer's registration table, which names the persistence table as the one it
 * depends on, and runs it on request. The last step hands the application host the function
 * through which the run loop delivers posted messages.
 */
#include "foundation/messaging/MessagingRegistration.h"

#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FApplicationHost.h"
#include "persistence/PersistenceRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run: a class registers
// after its base.
void registerMessageClasses();
void registerIDSetClasses();
void registerMessengerClasses();

namespace {

void dispatchPostedMessages()
{
    // Null after clearMessenger: the step then does nothing and the pairs stay queued.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->dispatch();
}

void registerRunLoopStep() { FApplicationHost::setMessageDispatch(&dispatchPostedMessages); }

} // namespace

RegistrationTable& messagingRegistrationTable()
{
    // Built on the first call, so it does not depend on the order of static initialization.
    static RegistrationTable table("messaging", {&persistenceRegistrationTable()},
                                   {
                                       &registerMessageClasses,
                                       &registerIDSetClasses,
                                       &registerMessengerClasses,
                                       &registerRunLoopStep,
                                   });
    return table;
}

void registerMessaging() { messagingRegistrationTable().run(); }

} // namespace lumetra
