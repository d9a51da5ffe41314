// Untrusted bytes as a resource archive: the directory is read, then every listed file
// is read through its window (and expanded when stored compressed).
#include "persistence/PersistenceRegistration.h"
#include "persistence/archives/FResourceArchive.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FMemoryStream.h"

namespace {

void readFolder(lumetra::FResourceArchive& archive, lumetra::FPath& folder, int depth)
{
    using namespace lumetra;
    FFileIterator* it = archive.createIterator(&folder);
    if (!it || depth > FResourceArchive::kMaxDepth) {
        if (it)
            it->release();
        return;
    }
    it->reset();
    while (FPath* entry = it->next()) {
        FPath copy(*entry);
        if (copy.isFolder()) {
            readFolder(archive, copy, depth + 1);
            continue;
        }
        if (FStream* stream = archive.openFile(&copy, kOpenForReading)) {
            char buffer[4096];
            // Bounded: a stored size says nothing of what a damaged stream expands to.
            for (int i = 0; i < 64 && stream->read(buffer, sizeof buffer) > 0; ++i) {
            }
            archive.getStreamSize(stream);
            archive.closeFile(stream);
        }
    }
    it->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (lumetra::registerPersistence(), true);
    (void)registered;
    auto* stream = new lumetra::FMemoryStream;
    if (size > 0)
        stream->write(data, int64_t(size));
    stream->rewind();
    lumetra::FResourceArchive archive;
    if (archive.openStream(stream)) {
        lumetra::FPath root("/", "", lumetra::kPathFolder);
        readFolder(archive, root, 0);
    }
    return 0;
}
