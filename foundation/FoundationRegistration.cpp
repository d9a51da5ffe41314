/*
 * Gathers the registration functions of the foundation's units into one ordered table and runs
 * that table on request. The functions are only declared here and are defined with their units;
 * the table holds their addresses, so the link fails if one has no definition. Control goes from
 * registerFoundation() to the shared table and from there into the units.
 */
#include "foundation/FoundationRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run: a class registers
// after its base.
void registerObjectClasses();
// The definition must sit in this same namespace with external linkage: a static one, or one in an
// unnamed namespace, would not satisfy the reference from the table.
void registerSharedClasses();
void registerClassRegistryClasses();
void registerHookClasses();
void registerDependencyClasses();
void registerStringClasses();
void registerRegularExpressionClasses();
void registerTokenClasses();
void registerBitSetClasses();
void registerBufferClasses();
void registerContainerClasses();
void registerLinkedListClasses();
void registerIntrusiveListClasses();
void registerStackClasses();
void registerAssociationClasses();
void registerBTreeClasses();
void registerBinaryTreeClasses();
void registerDateClasses();
void registerTimeClasses();
void registerArrayClasses();
void registerHashTableClasses();
void registerFunctionClasses();
void registerConverterClasses();
void registerDataPackageClasses();
void registerClipboardClasses();
void registerUnknownClasses();
void registerHostClassEntryClasses();
void registerComponentClasses();
void registerTranslatorClasses();

// Hands out the table by reference, so that a caller can run it or another table can name it as a
// layer below, the way the components table names the settings table.
RegistrationTable& foundationRegistrationTable()
{
    // Built on the first call, so it is ready whichever source file asks first during static
    // initialization. The empty braces say that no table lies below this one. The list sets the
    // order, not the declarations above: a unit that is declared but not listed still compiles,
    // yet this table leaves it out.
    static RegistrationTable table("foundation", {},
                                   {
                                       &registerObjectClasses,
                                       &registerSharedClasses,
                                       &registerClassRegistryClasses,
                                       &registerHookClasses,
                                       &registerDependencyClasses,
                                       &registerStringClasses,
                                       &registerRegularExpressionClasses,
                                       &registerTokenClasses,
                                       &registerBitSetClasses,
                                       &registerBufferClasses,
                                       &registerContainerClasses,
                                       &registerLinkedListClasses,
                                       &registerIntrusiveListClasses,
                                       &registerStackClasses,
                                       &registerAssociationClasses,
                                       &registerBTreeClasses,
                                       &registerBinaryTreeClasses,
                                       &registerDateClasses,
                                       &registerTimeClasses,
                                       &registerArrayClasses,
                                       &registerHashTableClasses,
                                       &registerFunctionClasses,
                                       &registerConverterClasses,
                                       &registerDataPackageClasses,
                                       &registerClipboardClasses,
                                       &registerUnknownClasses,
                                       &registerHostClassEntryClasses,
                                       &registerComponentClasses,
                                       &registerTranslatorClasses,
                                   });
    return table;
}

// Repeated calls reach the same table object, so what a second call does rests with run().
void registerFoundation() { foundationRegistrationTable().run(); }

} // namespace lumetra
