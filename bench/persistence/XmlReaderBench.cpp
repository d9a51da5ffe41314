// The XML reader over 5 MB of element-heavy XML in memory (nested elements with
// attributes, entities and text): the floor is 20 MB/s.

#include "persistence/streams/FMemoryStream.h"
#include "persistence/xml/FXmlReader.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string makeDocument(size_t targetSize)
{
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project version=\"3\">\n";
    // The size is tested only between tracks, so the last track is completed and the text ends a
    // little above the target.
    for (int i = 0; document.size() < targetSize; ++i) {
        document += "   <Track name=\"Track " + std::to_string(i) + " &amp; more\" id=\"" + std::to_string(i) +
                    "\" volume=\"0.750000000000000\">\n";
        // Eight events per track: j = 3 gives start 1440 and pitch 63.
        for (int j = 0; j < 8; ++j)
            document += "      <Event start=\"" + std::to_string(j * 480) + "\" length=\"480\" pitch=\"" +
                        std::to_string(60 + j) + "\" velocity=\"100\"/>\n";
        document += "      <Comment>Take " + std::to_string(i) + " &lt;best&gt;</Comment>\n   </Track>\n";
    }
    return document + "</Project>\n";
}

// Does almost nothing per callback, so the time measured is mainly the reader's own.
class CountingReader : public lumetra::FXmlReader {
public:
    using FXmlReader::FXmlReader;
    int64_t elements = 0;
    int64_t textBytes = 0;
    bool startElement(const char*, const lumetra::CmArray& attributes, bool, void*) override
    {
        // Adds the attribute array's count to the element itself, so the total is larger than the
        // number of elements when there are attributes.
        elements += 1 + attributes.getCount();
        return true;
    }
    void characters(const char*, int32_t length, void*) override { textBytes += length; }
};

void BM_ParseXml(benchmark::State& state)
{
    // Built before the timing loop and left non-const, because the stream is given a writable
    // pointer to it.
    std::string document = makeDocument(5 << 20);
    for (auto _ : state) {
        auto* stream = new lumetra::FMemoryStream(document.data(), static_cast<int64_t>(document.size()));
        CountingReader reader(stream, true);
        // Gives up the creating reference straight away; parse below relies on the reader keeping
        // the stream alive.
        stream->release();
        bool done = reader.parse(nullptr);
        // Makes the results count as used, so the optimiser cannot drop the work behind them.
        benchmark::DoNotOptimize(done);
        benchmark::DoNotOptimize(reader.elements);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document.size()));
}
BENCHMARK(BM_ParseXml)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
