// Reading a 5 MB XML object file (a preset pool's worth of objects with numbers, texts,
// value lists and byte blocks) from memory; the floor is 20 MB/s. Beside it, streaming peers
// on the same bytes: expat in this process, and xmllint --stream as a whole process.

#include "persistence/PersistenceRegistration.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include "foundation/object/FClass.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using namespace lumetra;

// One object of the generated file, mixing integers, floats, texts, a value list and a byte block.
// saveAttributes and loadAttributes must change together, because loading fails as soon as one
// expected key is missing.
class Preset : public FShared {
    LUMETRA_DECLARE_CLASS(Preset, FShared)
public:
    bool saveAttributes(FAttributes& tree) override
    {
        tree.setInt("program", index);
        // Integer division, so preset 300 gets bank 2, while its program number stays 300.
        tree.setInt("bank", index / 128);
        // The tiny step gives presets different decimals to print and parse: index 1000 yields
        // 0.751.
        tree.setFloat("gain", 0.75 + index * 1e-6);
        tree.setFloat("pan", -0.125);
        // The angle brackets and the ampersand are XML markup, so this name makes the archive
        // escape on writing and decode on reading. The joined text is a temporary that is gone
        // after this statement, unlike the literal below.
        tree.setString("name", ("Preset " + std::to_string(index) + " <warm & wide>").c_str(), true);
        tree.setString("author", "Studio", false);
        for (int i = 0; i < 8; ++i)
            tree.appendInt("notes", 36 + i);
        uint8_t chunk[64];
        // The cast keeps the low eight bits, so index 250 with i = 10 stores 260 - 256 = 4.
        for (int i = 0; i < 64; ++i)
            chunk[i] = uint8_t(index + i);
        tree.setBinary("chunk", chunk, 64, true);
        return true;
    }
    // Reads back what saveAttributes wrote, so that every preset of a file is made.
    bool loadAttributes(FAttributes& tree) override
    {
        // Replaces the default index with the number from the file; without it the preset counts
        // as not loaded.
        if (!tree.getInt64("program", index))
            return false;
        double gain = 0, pan = 0;
        CmStr name, author;
        uint8_t chunk[64];
        int64_t note = 0;
        int notes = 0;
        // Steps through the list until no value is left. The notes themselves are dropped; only
        // their number is compared, with the eight that saveAttributes appends.
        while (tree.getNextInt("notes", note))
            ++notes;
        return tree.getDouble("gain", gain) && tree.getDouble("pan", pan)
            && tree.getString("name", name) && tree.getString("author", author)
            && tree.getBinary("chunk", chunk, 64) && notes == 8;
    }
    int64_t index = 0;
};

// Number of presets in the finished document. It stays 0 until document() has run, so a benchmark
// must fetch the text before comparing with it.
int64_t gPresetsWritten = 0;

std::string makeDocument(size_t targetSize)
{
    // A static initialiser runs once however often this function is called, and here it runs
    // before any tree or archive is made.
    static const bool registered = [] {
        registerPersistence();
        registerClass<Preset>(FShared::classRecord(), &createDefaultInstance<Preset>);
        return true;
    }();
    (void)registered;
    // Declared outside the loop because the loop's step reads its size to scale the count. If 1024
    // presets took 1 MiB, a 5 MiB target would give 1024 * 5 + 1 = 5121 for the next pass.
    std::string document;
    // A first pass measures what one preset takes; the second writes enough of them.
    for (int count = 1024;; count = int(double(count) * double(targetSize) / double(document.size())) + 1) {
        auto* tree = new FAttributes();
        std::vector<Preset*> presets;
        for (int i = 0; i < count; ++i) {
            presets.push_back(new Preset());
            presets.back()->index = i;
            tree->appendObject("presets", presets.back());
        }
        FMemoryStream stream;
        {
            // The inner scope destroys the archive before the stream's buffer is read below.
            FXmlArchive archive(&stream, true);
            archive.writeElement("Presets", *tree);
        }
        tree->release();
        for (Preset* preset : presets)
            preset->release();
        // Copies the bytes out, since the stream ends with this pass.
        document.assign(reinterpret_cast<const char*>(stream.getBuffer()), size_t(stream.getSize()));
        if (document.size() >= targetSize) {
            gPresetsWritten = count;
            return document;
        }
    }
}

// Builds the text on first use and then hands every benchmark the same bytes. The callers fetch it
// before their timing loops, so building it is not measured.
const std::string& document()
{
    static const std::string text = makeDocument(5 << 20);
    return text;
}

void BM_ReadXmlObjectFile(benchmark::State& state)
{
    const std::string& text = document();
    bool members = false;
    bool parsed = false;
    for (auto _ : state) {
        // The cast only satisfies the constructor's parameter type. The bytes belong to the string
        // all benchmarks share, so nothing may write through this stream.
        auto* stream = new FMemoryStream(const_cast<char*>(text.data()), int64_t(text.size()));
        {
            FXmlArchive archive(stream, false);
            auto* tree = new FAttributes();
            parsed = archive.parseElement("Presets", *tree);
            members = tree->contains("presets");
            // Released inside the loop, so the time includes taking the tree down.
            tree->release();
        }
        stream->release();
    }
    state.counters["MB"] = double(text.size()) / (1 << 20);
    // Looks at the flags of the last iteration, outside the timed loop.
    if (!parsed || !members)
        state.SkipWithError("the file was not read");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadXmlObjectFile)->Unit(benchmark::kMillisecond);

// The same, with every object made from its tree: what loading a preset pool costs.
void BM_ReadAndResolveXmlObjectFile(benchmark::State& state)
{
    const std::string& text = document();
    int64_t made = 0;
    for (auto _ : state) {
        auto* stream = new FMemoryStream(const_cast<char*>(text.data()), int64_t(text.size()));
        {
            FXmlArchive archive(stream, false);
            auto* tree = new FAttributes();
            archive.parseElement("Presets", *tree);
            // Reset in each iteration, so the final value covers one pass over the file and can be
            // compared with gPresetsWritten.
            made = 0;
            // Each call yields the next object and null ends the loop; the reference received is
            // released at once.
            while (CmObject* preset = tree->getNextObject("presets")) {
                ++made;
                preset->release();
            }
            tree->release();
        }
        stream->release();
    }
    state.counters["objects"] = double(made);
    if (made != gPresetsWritten)
        state.SkipWithError("not every object of the file was made");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadAndResolveXmlObjectFile)->Unit(benchmark::kMillisecond);

// The streaming peer in the same process: expat over the same bytes, counting elements.
void BM_ExpatParse(benchmark::State& state)
{
    const std::string& text = document();
    int64_t elements = 0;
    for (auto _ : state) {
        // An expat parser handles one document, so each iteration needs a new one.
        XML_Parser parser = XML_ParserCreate(nullptr);
        elements = 0;
        XML_SetUserData(parser, &elements);
        XML_SetElementHandler(
            parser,
            [](void* data, const XML_Char*, const XML_Char**) { ++*static_cast<int64_t*>(data); },
            nullptr);
        // The final 1 tells expat that this is the last piece, so an unfinished document is an
        // error.
        const bool parsed = XML_Parse(parser, text.data(), int(text.size()), 1) == XML_STATUS_OK;
        // Freed before the result is checked, so the early return leaks nothing.
        XML_ParserFree(parser);
        if (!parsed) {
            state.SkipWithError("expat rejected the file");
            return;
        }
    }
    state.counters["elements"] = double(elements);
    // Presets inside one root element give at least one element more than there are presets, so an
    // equal count fails too.
    if (elements <= gPresetsWritten)
        state.SkipWithError("expat saw fewer elements than presets");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ExpatParse)->Unit(benchmark::kMillisecond);

// The whole-process streaming peer: xmllint --stream reads the file without building a
// tree.
void BM_XmllintStream(benchmark::State& state)
{
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
        state.SkipWithError("xmllint is not installed");
        return;
    }
    const std::string& text = document();
    // The process id keeps simultaneous runs from sharing a file.
    const std::string path = "/tmp/lumetra-xml-bench-" + std::to_string(::getpid()) + ".xml";
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    const std::string command = "xmllint --stream --noout '" + path + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("xmllint failed");
            // Leaves the loop instead of returning, so that the temporary file is still removed.
            break;
        }
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
// The parsing happens in a child process, whose CPU time is not counted as this thread's, so wall
// time is used.
BENCHMARK(BM_XmllintStream)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
