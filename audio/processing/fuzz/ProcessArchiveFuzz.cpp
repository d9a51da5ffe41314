// Untrusted bytes as a stored process, the way a project or a clip's edit history from
// someone else brings one: the first byte chooses a bare process body, a whole object
// record under the allow-list of the work classes, or a bare work body; whatever was read
// is then asked for its mix, copied and written again.
#include "audio/processing/PAudioProcess.h"
#include "audio/processing/ProcessingRegistration.h"

#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/archives/fuzz/ArchiveReaders.h"
#include "persistence/streams/FMemoryStream.h"

namespace {

using namespace lumetra;

void exercise(PAudioWork* work)
{
    if (auto* process = dynamic_cast<PAudioProcess*>(work)) {
        float wet = 0.0f, dry = 0.0f;
        process->getMix(wet, dry);
        if (!(wet >= 0.0f && wet <= 1.0f && dry >= 0.0f && dry <= 1.0f))
            __builtin_trap();
    }
    fuzzing::copyAndWriteAgain(work);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerAudioProcessing(), true);
    (void)registered;
    static const FClassAllowList works{"PAudioWork", "PAudioAnalyze", "PAudioProcess"};
    if (size == 0)
        return 0;
    FMemoryStream* stream = fuzzing::streamOver(data + 1, size - 1);
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&works);
        switch (data[0] % 3) {
        case 0: {
            auto* process = new PAudioProcess;
            if (archive.readContents(process))
                exercise(process);
            process->release();
            break;
        }
        case 1:
            if (CmObject* read = archive.readObject("PAudioWork", true)) {
                if (auto* work = dynamic_cast<PAudioWork*>(read))
                    exercise(work);
                read->release();
            }
            break;
        default: {
            auto* work = new PAudioWork;
            if (archive.readContents(work))
                exercise(work);
            work->release();
            break;
        }
        }
    }
    stream->release();
    FArchive::releaseKeptObjects();
    return 0;
}
