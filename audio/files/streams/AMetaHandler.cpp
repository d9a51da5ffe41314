/*
 * Decides whether an entry handles a path, by file type first and by content probe second, and
 * keeps the entries in one process-wide list.
 */
#include "audio/files/streams/AMetaHandler.h"

#include "foundation/object/FClass.h"
#include "persistence/files/FPath.h"

namespace lumetra {

bool AMetaHandler::fits(FPath& path) const
{
    if (fileType.matches(path.getFileType()))
        return true;
    // An entry without a probe matches by file type alone.
    return probe && probe(&path);
}

std::vector<AMetaHandler>& AMetaHandler::registry()
{
    static auto* entries = new std::vector<AMetaHandler>();
    return *entries;
}

void AMetaHandler::resetRegistryForTesting() { registry().clear(); }

void registerMetaHandlerClasses()
{
    registerClass<AMetaHandler>(CmObject::classRecord(), &createDefaultInstance<AMetaHandler>);
}

} // namespace lumetra
