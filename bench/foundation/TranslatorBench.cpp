// Loading a translation document of about 1 MB (six languages, the active one German):
// the start-up cost of the translator. The target is under 50 ms per load.

#include "foundation/text/UTranslator.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string makeDocument(size_t targetSize)
{
    std::string document = "<?xml version=\"1.0\"?>\n<LanguageTable>\n";
    for (const char* code : {"us", "de", "fr", "jp", "es", "it"})
        document += std::string("\t<language key=\"") + code + "\">Language " + code + "</language>\n";
    document += "</LanguageTable>\n<StringTable>\n";
    for (int i = 0; document.size() < targetSize; ++i) {
        std::string key = "Menu item number " + std::to_string(i) + " of the window";
        document += "\t<String Key=\"" + key + "\">\n";
        for (const char* code : {"de", "fr", "jp", "es", "it"})
            document += std::string("\t\t<") + code + ">" + key + " \xE4\xF6\xFC (" + code + ")</" + code + ">\n";
        document += "\t</String>\n";
    }
    return document + "</StringTable>\n";
}

void BM_LoadTranslationDocument(benchmark::State& state)
{
    const std::string document = makeDocument(1 << 20);
    int32_t entries = 0;
    for (auto _ : state) {
        // A translator of its own each time, so that every load starts empty and frees its pool.
        lumetra::UTranslator translator;
        translator.resetForTesting("de");
        bool done = translator.addTranslations(document.c_str(), static_cast<int32_t>(document.size()));
        benchmark::DoNotOptimize(done);
        entries = translator.getEntryCount();
    }
    state.counters["entries"] = entries;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document.size()));
}
BENCHMARK(BM_LoadTranslationDocument)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
