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
void registerStreamProxyClasses();
void registerFileTypeClasses();
void registerPathClasses();
void registerFileSelectorClasses();
void registerFileSystemClasses();
void registerNativeFileSystemClasses();
void registerNativeFileSystemHooks();
void registerUrlClasses();
void registerRelativePathClasses();
void registerFileArchiveClasses();
void registerVirtualFileSystemClasses();
void registerTextFilterClasses();
void registerResourceArchiveClasses();
void registerSimpleArchiveClasses();
void registerKeptRecordClasses();
void registerLegacyArchiveClasses();
void registerAttributeAccess();
void registerAttributeValueClasses();
void registerAttributeListClasses();
void registerAttributeTreeClasses();
void registerXmlArchiveClasses();
void registerNodeClasses();
void registerHostObjectClasses();

RegistrationTable& persistenceRegistrationTable()
{
    static RegistrationTable table("persistence", {&foundationRegistrationTable()},
                                   {
                                       &registerStreamClasses,
                                       &registerMemoryStreamClasses,
                                       &registerFileStreamClasses,
                                       &registerBufferedStreamClasses,
                                       &registerCompressionClasses,
                                       &registerStreamProxyClasses,
                                       &registerFileTypeClasses,
                                       &registerPathClasses,
                                       &registerFileSelectorClasses,
                                       &registerFileSystemClasses,
                                       &registerNativeFileSystemClasses,
                                       &registerNativeFileSystemHooks,
                                       &registerUrlClasses,
                                       &registerRelativePathClasses,
                                       &registerFileArchiveClasses,
                                       &registerVirtualFileSystemClasses,
                                       &registerTextFilterClasses,
                                       &registerResourceArchiveClasses,
                                       &registerSimpleArchiveClasses,
                                       &registerKeptRecordClasses,
                                       &registerLegacyArchiveClasses,
                                       &registerAttributeAccess,
                                       &registerAttributeValueClasses,
                                       &registerAttributeListClasses,
                                       &registerAttributeTreeClasses,
                                       &registerXmlArchiveClasses,
                                       &registerNodeClasses,
                                       &registerHostObjectClasses,
                                   });
    return table;
}

void registerPersistence() { persistenceRegistrationTable().run(); }

} // namespace lumetra
