// Saving a 10 MB document through the application (an archive into a temporary file that
// is renamed over the old one) and opening it again, against a plain write and read of
// the same bytes. The ratios show what the archive and the safe replacement cost.
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "framework/GDocument.h"
#include "framework/application/ApplicationRegistration.h"
#include "framework/application/GApplication.h"
#include "persistence/files/FPath.h"
#include "platform/ui/UiTestHost.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace lumetra;

// That is 10,485,760 bytes, far below the int32_t limit, so the size that BlobDocument::write
// narrows to 32 bits keeps its value. BlobDocument::read uses the same constant as its upper
// limit, so both sides change together.
constexpr int64_t kBytes = 10 * 1024 * 1024;

class BlobDocument : public GDocument {
    LUMETRA_DECLARE_CLASS(BlobDocument, GDocument)
public:
    CmObject* clone() const override { return nullptr; }
    // The stream holds the base class part, then a 32-bit count, then the raw bytes. read must
    // take them in this same order. The && chain stops at the first failure, and a short write
    // counts as one.
    bool write(FArchive& archive) override
    {
        FByteStream* stream = archive.getStream();
        return GDocument::write(archive) && stream->writeInt32(int32_t(bytes.size())) &&
               stream->write(bytes.data(), int64_t(bytes.size())) == int64_t(bytes.size());
    }
    bool read(FArchive& archive) override
    {
        FByteStream* stream = archive.getStream();
        int32_t size = 0;
        // The count comes from the file, so it is checked before it sizes the vector: a negative
        // one would turn into a huge size_t. A count of 0 passes and gives an empty document.
        if (!GDocument::read(archive) || !stream->readInt32(size) || size < 0 || size > kBytes)
            return false;
        // The resize fills the new bytes with zeros before the stream overwrites them, so opening
        // a fresh document pays for an allocation and a fill that BM_PlainRead does not have in
        // its loop.
        bytes.resize(size_t(size));
        return stream->read(bytes.data(), size) == size;
    }
    std::vector<uint8_t> bytes;
};

class BlobApplication : public GApplication {
public:
    // Extends the base list instead of replacing it. BM_OpenDocument hands the result to
    // readDocument, so the name here has to match the registered document class.
    void addDocumentClasses(FClassAllowList& list) override
    {
        GApplication::addDocumentClasses(list);
        list.add("BlobDocument");
    }
};

struct Fixture {
    Fixture()
    {
        registerApplicationFramework();
        registerClass<BlobDocument>(GDocument::classRecord(), &createDefaultInstance<BlobDocument>);
        folder = std::filesystem::temp_directory_path() / ("lumetra-doc-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        // Host and application are created after XDG_CONFIG_HOME is set, so a configuration folder
        // they look up through it lies in the temporary one. The destructor takes things down in
        // reverse: document, application, host, then the folder.
        host = std::make_unique<ui::UiTestHost>();
        application = new BlobApplication();
        document = new BlobDocument();
        document->bytes.resize(size_t(kBytes));
        // 131 is odd, so the low byte runs through all 256 values before it repeats: 0, 131, 6
        // (262 - 256), 137 and so on.
        for (size_t i = 0; i < document->bytes.size(); ++i)
            document->bytes[i] = uint8_t(i * 131u);
        target = (folder / "song.doc").string();
        auto* path = new FNPath(target.c_str(), kPathFile);
        document->setPath(path);
        path->release();
    }
    ~Fixture()
    {
        document->release();
        application->release();
        host.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    std::unique_ptr<ui::UiTestHost> host;
    BlobApplication* application = nullptr;
    BlobDocument* document = nullptr;
    std::string target;
};

Fixture& fixture()
{
    // Built on the first call and shared by all four benchmarks. The object is held through a
    // plain pointer, so it is not torn down during static destruction.
    static Fixture* f = new Fixture();
    return *f;
}

void BM_SaveDocument(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        if (!f.application->saveDocument(f.document, nullptr))
            state.SkipWithError(f.application->getLastSaveError().c_str());
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);

void BM_PlainWrite(benchmark::State& state)
{
    Fixture& f = fixture();
    // BM_PlainRead opens this same file, so this benchmark has to be registered, and run, before
    // it.
    const std::string path = f.target + ".plain";
    for (auto _ : state) {
        // Mode "wb" truncates the file, so each pass writes all the bytes again instead of
        // appending.
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(f.document->bytes.data(), 1, f.document->bytes.size(), out);
        std::fclose(out);
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

void BM_OpenDocument(benchmark::State& state)
{
    Fixture& f = fixture();
    // Saved once outside the timed loop, so the file exists even when a filter selects this
    // benchmark alone.
    f.application->saveDocument(f.document, nullptr);
    FClassAllowList allowed{};
    f.application->addDocumentClasses(allowed);
    auto* path = new FNPath(f.target.c_str(), kPathFile);
    for (auto _ : state) {
        GDocument* opened = GApplication::readDocument(path, allowed);
        if (!opened)
            state.SkipWithError("the document did not open");
        else
            opened->release();
    }
    path->release();
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::string path = f.target + ".plain";
    std::vector<uint8_t> bytes(static_cast<size_t>(kBytes));
    for (auto _ : state) {
        FILE* in = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), in));
        std::fclose(in);
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
