// Untrusted bytes as a stored plug-in process, the way a project or a clip's edit history
// from someone else brings one: the first byte chooses a bare body or a whole object record
// under the allow-list of the work classes. One built-in plug-in is listed, so a record that
// names it loads it and reads its stored program into it; whatever was read is copied and
// written again.
#include "audio/processing/plugin/PAFxProcess.h"
#include "audio/processing/plugin/PluginProcessRegistration.h"
#include "audio/processing/plugin/tests/FakeEffect.h"

#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/archives/fuzz/ArchiveReaders.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/plugins/AFxManager.h"

#include <cstdlib>

namespace {

using namespace lumetra;

bool setUp()
{
    registerAudioProcessingPlugin();
    ::setenv("LUMETRA_ZOV_PATH", "/nonexistent-zov-folder", 1);
    AFxManager::registerBuiltIn("Fake 0", test::fakeEntry(0));
    return AFxManager::instance();
}

void exercise(PAFxProcess* process)
{
    fuzzing::copyAndWriteAgain(process);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = setUp();
    (void)ready;
    static const FClassAllowList works{"PAudioWork", "PAudioProcess", "PAFxProcess"};
    if (size == 0)
        return 0;
    FMemoryStream* stream = fuzzing::streamOver(data + 1, size - 1);
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&works);
        if (data[0] % 2 == 0) {
            auto* process = new PAFxProcess;
            if (archive.readContents(process))
                exercise(process);
            process->release();
        } else if (CmObject* read = archive.readObject("PAudioWork", true)) {
            if (auto* process = dynamic_cast<PAFxProcess*>(read))
                exercise(process);
            read->release();
        }
    }
    stream->release();
    return 0;
}
