// Untrusted bytes as the score records of a project received from someone else: the first byte
// picks the score settings ('SSet', read as a project file reads its records, through the
// project's class filter) or the page format ('Prnt'); the rest is the record. Whatever is
// read, the status set is back at its defaults afterwards.
#include "foundation/object/FArchive.h"
#include "model/MArchiveClasses.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "score/editor/ScoreEditorRegistration.h"
#include "score/editor/ScoreProjectSets.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/print/UPrinter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerScoreEditor(), true);
    (void)registered;
    if (size < 1)
        return 0;
    const bool printer = (data[0] & 1) != 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    FBinaryArchive archive(&stream, false);
    archive.setClassFilter(&modelArchiveClasses());
    if (printer) {
        USavePrinterSettings settings;
        (void)settings.read(archive);
        return 0;
    }
    ScStatusSet::global().layer = 1;
    if (CmObject* read = archive.readObject("ScSetupWrapper", true)) {
        read->release();
        if (ScStatusSet::global().layer != 7)
            std::abort();
    }
    return 0;
}
