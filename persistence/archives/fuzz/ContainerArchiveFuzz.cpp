// Untrusted bytes as the stored body of a container read through the binary archive, the
// way a document's arrays, sets and trees are read: the first byte chooses the container,
// made by class name as a file would make it. The elements are walked once the archive is
// gone, so that an element left to a holder that does not count it shows.
#include "foundation/containers/CmContainer.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClassRegistry.h"
#include "persistence/PersistenceRegistration.h"
#include "persistence/archives/fuzz/ArchiveReaders.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (lumetra::registerPersistence(), true);
    (void)registered;
    static const char* const kContainers[] = {"CmArray", "CmHashSet", "CmBTree", "CmOrderedArray",
                                              "CmBTreeSet", "CmBag", "CmLinkedList", "CmBinaryTree"};
    if (size < 1)
        return 0;
    const char* name = kContainers[data[0] % (sizeof kContainers / sizeof kContainers[0])];
    auto* container = static_cast<lumetra::CmContainer*>(lumetra::FClassRegistry::getRegistry().createObject(name));
    if (!container)
        return 0;
    lumetra::FMemoryStream* stream = lumetra::fuzzing::streamOver(data + 1, size - 1);
    {
        lumetra::FBinaryArchive in(stream, false);
        in.readContents(container);
    }
    stream->release();
    uint32_t sum = 0;
    {
        std::unique_ptr<lumetra::CmIterator> it(container->newIterator());
        while (!it->isDone())
            if (lumetra::CmObject* element = it->next())
                sum += uint32_t(element->hash(97));
    }
    (void)sum;
    lumetra::fuzzing::releaseGraph(container);
    lumetra::FArchive::releaseKeptObjects();
    return 0;
}
