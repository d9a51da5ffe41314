// A stored tree is outside input once a document or preset comes from elsewhere: any bytes
// must give a tree whose every entry lies once in its parent's list and points back at it,
// or a clean refusal. The seeds are trees of stored versions 1 and 2, and trees in the
// attribute form of an XML object file (inputs that start with "<").
#include "framework/trees/GTree.h"
#include "framework/trees/TreesRegistration.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdlib>

namespace {

using namespace lumetra;

// Entries below, each checked against its parent; aborts on a broken link.
int64_t checkEntry(const GTreeEntry* entry, int32_t depth)
{
    if (depth > kMaxNestingDepth)
        std::abort();
    int64_t n = 1;
    const GTreeEntry* previous = nullptr;
    for (GTreeEntry* c = entry->getFirstChild(); c; c = c->getNextSibling()) {
        if (c->getParent() != entry || c->getPreviousSibling() != previous)
            std::abort();
        if (c->hasFlag(GTreeEntry::kFetched))
            std::abort(); // never stored as fetched
        n += checkEntry(c, depth + 1);
        previous = c;
    }
    if (entry->getLastChild() != previous || entry->countChildren(false) != n - 1 - [&] {
            int64_t below = 0;
            for (GTreeEntry* c = entry->getFirstChild(); c; c = c->getNextSibling())
                below += c->countChildren(true);
            return below;
        }())
        std::abort();
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerTrees(), true);
    (void)registered;
    static const FClassAllowList allowed{"GTree", "GContainerTree", "GTreeEntry", "GModel", "CmIDLinkedList"};
    auto check = [](GTree* tree) {
        if (GTreeEntry* root = tree->getRoot()) {
            if (root->getParent())
                std::abort();
            checkEntry(root, 0);
        }
    };
    if (size > 0 && data[0] == '<') {
        FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
        auto* tree = new GTree;
        {
            FXmlArchive archive(&stream, false);
            archive.setClassFilter(&allowed);
            if (archive.readElement("Trees") && archive.restoreRoot("Tree", tree))
                check(tree);
        }
        tree->release();
        FArchive::releaseKeptObjects();
        return 0;
    }
    {
        FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
        FBinaryArchive archive(&stream, false);
        archive.setClassFilter(&allowed);
        if (CmObject* object = archive.readSharedObject("GTree")) {
            auto* tree = static_cast<GTree*>(object);
            check(tree);
            tree->release();
        }
    }
    FArchive::releaseKeptObjects();
    return 0;
}
