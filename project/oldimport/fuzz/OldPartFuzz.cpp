// Untrusted bytes as an old part file imported into the active project: such files come
// from other people's machines.
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/Progress.h"
#include "project/oldimport/OldImportRegistration.h"
#include "project/oldimport/PLumetraPartFilter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    registerOldImport();
    // A refused format shows its note on the scripted backends, never a window.
    static dialogs::ScriptedAlerts alerts;
    static dialogs::ScriptedProgress progress;
    dialogs::setAlertBackend(&alerts);
    dialogs::setProgressBackend(&progress);
    alerts.clear();
    progress.clear();
    std::vector<uint8_t> bytes(data, data + size);
    auto* root = new MRoot(nullptr, "Fuzz");
    root->setFlag(MRoot::kUnattached, false);
    MProject::instance().activateRoot(root);
    auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    auto* filter = new PLumetraPartFilter();
    filter->setStream(stream);
    (void)filter->importTo(nullptr);
    filter->release();
    stream->release();
    MProject::instance().removeRoot(root);
    MProject::resetForTesting();
    root->release();
    return 0;
}
