// Untrusted bytes as a stored "Acoustic Stamp", the way a project or a clip's edit history
// from someone else brings one: the first byte chooses a bare body (the older form, whose
// path is a text) or a whole object record (the path in its own form) under the allow-list
// of the process; whatever was read has its setup's values checked, is copied and written
// again. No impulse is opened: reading a stored process never touches the file it names.
#include "audio/processing/signal/PConvolution.h"
#include "audio/processing/signal/SignalRegistration.h"

#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/archives/fuzz/ArchiveReaders.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FMemoryStream.h"

namespace {

using namespace lumetra;

void exercise(CmObject* object)
{
    if (auto* process = dynamic_cast<PConvolution*>(object)) {
        if (AudioFile* file = process->getImpulseFile()) {
            (void)file;
            __builtin_trap(); // reading never resolves the impulse
        }
        if (FNPath* path = process->getImpulsePath()) {
            (void)path->fullPath();
            path->release();
        }
        (void)process->getParameters();
    }
    fuzzing::copyAndWriteAgain(object);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerAudioSignal(), true);
    (void)registered;
    static const FClassAllowList classes{"PConvolution"};
    if (size == 0)
        return 0;
    FMemoryStream* stream = fuzzing::streamOver(data + 1, size - 1);
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&classes);
        if (data[0] % 2 == 0) {
            auto* process = new PConvolution;
            if (archive.readContents(process))
                exercise(process);
            process->release();
        } else if (CmObject* read = archive.readObject("PAudioProcess", true)) {
            exercise(read);
            read->release();
        }
    }
    stream->release();
    FArchive::releaseKeptObjects();
    return 0;
}
