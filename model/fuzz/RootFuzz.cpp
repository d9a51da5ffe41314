// Untrusted bytes as a stored project root, the way a project file from someone else
// reaches the model: read through the project's class filter, then walked, measured,
// purged and written again.
#include "model/MContext.h"
#include "model/MRoot.h"
#include "model/MRootUpdater.h"
#include "model/ModelRegistration.h"
#include "model/tests/TestEvents.h"

#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

namespace {

using namespace lumetra;

class CountingVisitor : public MEventVisitor {
public:
    int32_t visit(MEvent*, const MContext*) override { return ++count < 100000 ? kLookInside : kStop; }
    int32_t count = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerModel(), test::registerTestEvents(), true);
    (void)registered;
    auto* stream = new FMemoryStream;
    if (size > 0)
        stream->write(data, int64_t(size));
    stream->rewind();
    MRoot* root;
    {
        FBinaryArchive archive(stream, false);
        root = MRoot::readProject(archive);
    }
    if (root) {
        CountingVisitor visitor;
        root->visitEvents(visitor, true, true);
        MContext context(root);
        (void)MRootUpdater::getContentEnd(context);
        root->findEventByID(1, true);
        auto* out = new FMemoryStream;
        {
            FBinaryArchive writer(out, true);
            writer.writeObject(root, true);
        }
        out->release();
        root->release();
    }
    stream->release();
    return 0;
}
