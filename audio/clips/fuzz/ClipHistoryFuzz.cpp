// Untrusted bytes as a stored clip with its edit history, the way a project from someone
// else brings it: the first byte chooses a whole clip record, one history entry record, or
// a clip's attribute tree; command classes come only from the allow-list. Whatever was
// read is then judged, copied through attributes and written again.
#include "audio/clips/ClipsRegistration.h"
#include "audio/clips/PAudioClip.h"
#include "audio/clips/PAudioCommand.h"
#include "audio/clips/PAudioEditData.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra::fuzzing {

// The editing library's commands are not part of this library: stand-ins under their
// stored names read the common part, which is all the history reads.
class PAudioProcessCommand : public PAudioCommand {
    LUMETRA_DECLARE_CLASS(PAudioProcessCommand, PAudioCommand)
public:
    CmObject* clone() const override { return new PAudioProcessCommand(*this); }
    bool canExecute() const override { return true; }
    void execute() override {}
    void undo() override {}
};

class PAudioReplaceCommand : public PAudioCommand {
    LUMETRA_DECLARE_CLASS(PAudioReplaceCommand, PAudioCommand)
public:
    CmObject* clone() const override { return new PAudioReplaceCommand(*this); }
    bool canExecute() const override { return true; }
    void execute() override {}
    void undo() override {}
};

} // namespace lumetra::fuzzing

namespace {

using namespace lumetra;

void judge(PAudioClip* clip)
{
    clip->updateEditPositions();
    (void)clip->getLastEditLengthChange();
    const CmLinkedList& history = clip->getEditHistory();
    for (int32_t i = 0; i < history.getCount(); ++i) {
        auto* entry = static_cast<PAudioEditData*>(history.at(i));
        (void)clip->canRemoveEdit(entry);
        (void)clip->canModifyEdit(entry);
        (void)entry->getRangeLength(true);
        (void)entry->getPosition();
    }
    auto* tree = new FAttributes;
    if (clip->saveAttributes(*tree)) {
        auto* copy = new PAudioClip;
        copy->loadAttributes(*tree);
        copy->release();
    }
    tree->release();
    auto* out = new FMemoryStream;
    {
        FBinaryArchive writer(out, true);
        writer.writeObject(clip, true);
    }
    out->release();
    clip->clearEditHistory();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        registerAudioClips();
        registerClass<fuzzing::PAudioProcessCommand>(PAudioCommand::classRecord(),
                                                     &createDefaultInstance<fuzzing::PAudioProcessCommand>, 2);
        registerClass<fuzzing::PAudioReplaceCommand>(PAudioCommand::classRecord(),
                                                     &createDefaultInstance<fuzzing::PAudioReplaceCommand>, 0);
        return true;
    }();
    (void)registered;
    static const FClassAllowList allowed{"PAudioClip",           "PAudioEditData", "PAudioProcessCommand",
                                         "PAudioReplaceCommand", "AudioCluster",   "AudioFile",
                                         "AClusterSegment",      "FNPath",         "FAttributes",
                                         "Attributes",           "CmString",       "CmLinkedList",
                                         "AiffRexData"};
    if (size == 0)
        return 0;
    auto* stream = new FMemoryStream;
    if (size > 1)
        stream->write(data + 1, int64_t(size - 1));
    stream->rewind();
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&allowed);
        switch (data[0] % 3) {
        case 0:
            if (CmObject* object = archive.readObject("PAudioClip", true)) {
                if (auto* clip = dynamic_cast<PAudioClip*>(object))
                    judge(clip);
                object->release();
            }
            break;
        case 1: {
            auto* entry = new PAudioEditData;
            entry->read(archive);
            auto* clip = new PAudioClip;
            clip->addEditEntry(entry);
            judge(clip);
            clip->release();
            break;
        }
        default: {
            auto* tree = new FAttributes;
            if (tree->read(archive)) {
                auto* clip = new PAudioClip;
                if (clip->loadAttributes(*tree))
                    judge(clip);
                clip->release();
            }
            tree->release();
            break;
        }
        }
    }
    stream->release();
    return 0;
}
