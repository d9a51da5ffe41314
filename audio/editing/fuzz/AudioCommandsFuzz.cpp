// Untrusted bytes as the audio commands of a clip's history, the way a project from someone
// else brings them: the first byte chooses a clip record with its history, one command
// record, a command's attribute tree, or a stored-process stream. Classes come only from the
// allow-list (processes only through the command's own filter). Whatever was read is asked
// for its name and process and written again.
#include "audio/clips/PAudioClip.h"
#include "audio/clips/PAudioEditData.h"
#include "audio/editing/EditingRegistration.h"
#include "audio/editing/PAudioProcessCommand.h"
#include "audio/editing/PAudioReplaceCommand.h"
#include "audio/processing/PAudioProcess.h"
#include "audio/processing/processes/ProcessesRegistration.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/text/CmStr.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

namespace {

using namespace lumetra;

// Puts one command through its name, its process, its attributes and the binary archive. The
// command must not be null and stays the caller's: nothing here releases it.
void judge(PAudioCommand* command)
{
    CmStr name;
    command->getName(name);
    (void)command->canExecute();
    if (auto* process = dynamic_cast<PAudioProcessCommand*>(command))
        (void)process->getProcess();
    auto* tree = new FAttributes;
    if (command->saveAttributes(*tree)) {
        // The saved attributes are loaded back into a fresh command of the same kind; whatever is
        // not a process command is taken for a replace command.
        PAudioCommand* copy = dynamic_cast<PAudioProcessCommand*>(command)
                                  ? static_cast<PAudioCommand*>(new PAudioProcessCommand)
                                  : static_cast<PAudioCommand*>(new PAudioReplaceCommand);
        copy->loadAttributes(*tree);
        copy->release();
    }
    tree->release();
    auto* out = new FMemoryStream;
    {
        // The inner block ends the archive's life before the stream it writes to is released.
        FBinaryArchive writer(out, true);
        writer.writeObject(command, true);
    }
    out->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A static initializer runs once per process, so the classes are registered before the first
    // input is read and not again for later ones.
    static const bool registered = [] {
        registerAudioEditing();
        registerAudioProcesses();
        return true;
    }();
    (void)registered;
    static const FClassAllowList allowed{"PAudioClip",   "PAudioEditData",  "PAudioProcessCommand",
                                         "PAudioReplaceCommand", "AudioCluster", "AudioFile",
                                         "AClusterSegment", "FNPath",       "FAttributes",
                                         "Attributes",   "CmString",        "CmLinkedList",
                                         "FMemoryStream"};
    // Without a first byte there is no case to choose, and data[0] below would read past the
    // input.
    if (size == 0)
        return 0;
    auto* stream = new FMemoryStream;
    // Only the bytes behind the first one become the stream: an input of 5 bytes gives 4, an input
    // of one byte an empty stream.
    if (size > 1)
        stream->write(data + 1, int64_t(size - 1));
    // Writing leaves the position at the end; without the rewind the archives would start reading
    // there.
    stream->rewind();
    // The remainder maps every byte value to one of the four cases: 6 gives case 2, 7 the default.
    switch (data[0] % 4) {
    case 0: {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&allowed);
        if (CmObject* object = archive.readObject("PAudioClip", true)) {
            if (auto* clip = dynamic_cast<PAudioClip*>(object)) {
                // The commands belong to the history, so they are judged in place and not released
                // here; the history is cleared only after the loop is through with them.
                const CmLinkedList& history = clip->getEditHistory();
                for (int32_t i = 0; i < history.getCount(); ++i)
                    if (PAudioCommand* command = static_cast<PAudioEditData*>(history.at(i))->getCommand())
                        judge(command);
                clip->clearEditHistory();
            }
            object->release();
        }
        break;
    }
    case 1: {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&allowed);
        if (CmObject* object = archive.readObject("PAudioCommand", true)) {
            if (auto* command = dynamic_cast<PAudioCommand*>(object))
                judge(command);
            object->release();
        }
        break;
    }
    case 2: {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&allowed);
        auto* tree = new FAttributes;
        if (tree->read(archive)) {
            // Both command classes get the same tree, whichever of them it was written for, and
            // each new command is released at the end of its turn.
            for (PAudioCommand* command :
                 {static_cast<PAudioCommand*>(new PAudioProcessCommand), static_cast<PAudioCommand*>(new PAudioReplaceCommand)}) {
                if (command->loadAttributes(*tree))
                    judge(command);
                command->release();
            }
        }
        tree->release();
        break;
    }
    default: {
        if (PAudioProcess* process = PAudioProcessCommand::readStoredProcess(*stream)) {
            FReleasedPtr<FMemoryStream> again(PAudioProcessCommand::storeProcess(process));
            process->release();
        }
        FReleasedPtr<FAttributes> tree(new FAttributes);
        // The same bytes go in a second time as the "Process" attribute, taken from the whole
        // buffer however much the read above consumed.
        tree->setBinary("Process", stream->getBuffer(), int32_t(stream->getSize()), true);
        auto* command = new PAudioProcessCommand;
        if (command->loadAttributes(*tree))
            judge(command);
        command->release();
        break;
    }
    }
    stream->release();
    return 0;
}
