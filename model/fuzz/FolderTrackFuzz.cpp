// Untrusted bytes as stored folder tracks, the way a project file from someone else
// reaches them. The first byte chooses the reader: the object archive (a track event
// expected, the model's classes allowed only) or the attribute tree a folder loads from.
// A folder that was read is walked as the project window would: nesting levels, its
// summary lane with folder parts and sub-lists, copies and a second write.
#include "model/MArchiveClasses.h"
#include "model/MContext.h"
#include "model/MEditCandidateList.h"
#include "model/MFolderDataTrack.h"
#include "model/MFolderTrack.h"
#include "model/MTrackList.h"
#include "model/ModelRegistration.h"

#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

namespace {

using namespace lumetra;

void walkLevels(MTrackEvent* track, int32_t depth)
{
    (void)MFolderTrack::getNestingLevel(track);
    MDataNode* node = track->getNode();
    if (!track->isFolderTrack() || !node || depth > 64)
        return;
    for (int32_t i = 0; i < node->getEventCount(); ++i)
        if (MEvent* member = node->getEvent(i); member && member->isTrackEvent())
            walkLevels(static_cast<MTrackEvent*>(member), depth + 1);
}

void exercise(MFolderTrack* folder)
{
    walkLevels(folder, 0);
    auto* top = new MEditContext(static_cast<MRoot*>(nullptr));
    auto* context = new MEditContext(top, folder);
    auto* lane = new MFolderDataTrack(context);
    std::vector<MTrackEvent*> members;
    lane->collectMemberTracks(members);
    MFolderContextList contexts;
    lane->collectMemberContexts(contexts);
    MContext laneContext(*context, lane);
    for (int32_t i = 0; lane->getNode() && i < lane->getNode()->getEventCount(); ++i)
        if (MEditCandidateList* list = MFolderDataTrack::getSubList(laneContext, lane->getNode()->getEvent(i)))
            (void)list->getCount();
    lane->rebuild(false);
    lane->release();
    context->release();
    top->release();
    if (MEvent* empty = folder->copy(1))
        empty->release();
    if (MEvent* whole = folder->copy(0))
        whole->release();
    FAttributes tree;
    folder->saveAttributes(tree);
    auto* out = new FMemoryStream;
    {
        FBinaryArchive writer(out, true);
        writer.writeSharedObject(folder);
    }
    out->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerModel(), true);
    (void)registered;
    if (size == 0)
        return 0;
    auto* stream = new FMemoryStream;
    if (size > 1)
        stream->write(data + 1, int64_t(size - 1));
    stream->rewind();
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&modelArchiveClasses());
        if (data[0] % 2 == 0) {
            CmObject* object = archive.readSharedObject("MTrackEvent");
            if (auto* folder = dynamic_cast<MFolderTrack*>(object))
                exercise(folder);
            if (object)
                object->release();
        } else {
            auto* tree = new FAttributes;
            if (tree->read(archive)) {
                auto* folder = new MFolderTrack;
                if (folder->loadAttributes(*tree))
                    exercise(folder);
                folder->release();
            }
            tree->release();
        }
    }
    stream->release();
    FArchive::releaseKeptObjects();
    return 0;
}
