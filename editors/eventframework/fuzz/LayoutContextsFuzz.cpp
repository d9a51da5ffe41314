// Untrusted bytes as the stored state of an editor window in a layout: the binary form of
// an attribute tree whose "ContextList" records name events of a small project. Finding
// the events and rebuilding their contexts must end cleanly, whatever the records hold.
#include "editors/eventframework/EventFrameworkRegistration.h"
#include "editors/eventframework/MWindowFactory.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FArchive.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MPartEvent.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/windows/UWindowManager.h"

namespace {

using namespace lumetra;

// A root with one track of two parts; the parts carry event numbers 1 and 2.
struct Project {
    Project()
    {
        root = new MRoot(nullptr, "Tracks");
        rootContext = new MEditContext(root);
        auto* node = new MListNode("Track");
        auto* trackObject = new MTrack(root, PortReference());
        track = new MTrackEvent(node, trackObject);
        node->release();
        trackObject->release();
        root->getTrackList()->addEvent(track);
        trackContext = new MEditContext(rootContext, track);
        for (int i = 0; i < 2; ++i) {
            auto* part = new MPartEvent;
            auto* partNode = new MPartNode("Part");
            part->setNode(partNode);
            partNode->release();
            part->setStart(i * 4.0);
            part->setLength(4.0);
            track->getNode()->addEvent(part);
            root->getEventID(part);
        }
    }
    ~Project()
    {
        trackContext->release();
        rootContext->release();
        root->release();
    }
    MRoot* root;
    MEditContext* rootContext;
    MTrackEvent* track;
    MEditContext* trackContext;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerEventFramework(), true);
    (void)registered;
    static Project* project = new Project;
    static const FClassAllowList allowed{"FAttributes", "Attributes", "CmString"};
    UWindowManager::setLayoutInProgress(size > 0 && (data[0] & 1) != 0);
    auto* stream = new FMemoryStream;
    if (size > 0)
        stream->write(data, int64_t(size));
    stream->rewind();
    auto* tree = new FAttributes();
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&allowed);
        tree->read(archive);
    }
    CmLinkedList contexts;
    contexts.setOwnershipMode(CmContainer::kModeOwned);
    MEvent* firstParent = nullptr;
    MWindowFactory::collectStoredContexts(*tree, project->root, contexts, firstParent);
    if (contexts.getCount() > MWindowFactory::kMaxContextRecords)
        __builtin_trap();
    contexts.removeAll();
    UWindowManager::setLayoutInProgress(false);
    tree->release();
    stream->release();
    return 0;
}
