#include "persistence/PersistenceRegistration.h"

#include "foundation/FoundationRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run: a class registers
// after its base.
void registerStreamClasses();
void registerMemoryStreamClasses();
void registerFileStreamClasses();
void registerBufferedStreamClasses();
void registerCompressionClasses();
void registerFileTypeClasses();
void registerPathClasses();
void registerFileSystemClasses();
void registerNativeFileSystemClasses();
void registerUrlClasses();
void registerRelativePathClasses();
void registerSimpleArchiveClasses();
void registerLegacyArchiveClasses();
void registerAttributeValueClasses();
void registerAttributeListClasses();
void registerAttributeTreeClasses();
void registerXmlArchiveClasses();
void registerNodeClasses();

RegistrationTable& persistenceRegistrationTable()
{
    static RegistrationTable table("persistence", {&foundationRegistrationTable()},
                                   {
                                       &registerStreamClasses,
                                       &registerMemoryStreamClasses,
                                       &registerFileStreamClasses,
                                       &registerBufferedStreamClasses,
                                       &registerCompressionClasses,
                                       &registerFileTypeClasses,
                                       &registerPathClasses,
                                       &registerFileSystemClasses,
                                       &registerNativeFileSystemClasses,
                                       &registerUrlClasses,
                                       &registerRelativePathClasses,
                                       &registerSimpleArchiveClasses,
                                       &registerLegacyArchiveClasses,
                                       &registerAttributeValueClasses,
                                       &registerAttributeListClasses,
                                       &registerAttributeTreeClasses,
                                       &registerXmlArchiveClasses,
                                       &registerNodeClasses,
                                   });
    return table;
}

void registerPersistence() { persistenceRegistrationTable().run(); }

} // namespace lumetra
