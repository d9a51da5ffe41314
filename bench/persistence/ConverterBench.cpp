// Converter lookups among 100 file filters and 100 object filters, the match last in
// each list, against the plain loop a caller would write over the same class names
// (strcmp until the name is found). The lookups add the type match and the class
// registry's derivation test to that loop.
#include "foundation/misc/UConverter.h"
#include "foundation/text/CmString.h"
#include "persistence/PersistenceRegistration.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/UTextFilter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

using namespace lumetra;

namespace {

constexpr int kFilters = 100;

struct Lists {
    Lists()
    {
        registerPersistence();
        UConverter& converter = UConverter::getConverter();
        converter.reset();
        for (int i = 0; i < kFilters - 1; ++i)
            names.push_back("BenchClass" + std::to_string(i));
        names.push_back("CmString");
        for (const std::string& name : names) {
            converter.addFileFilter(new UFileFilter(UTextFilter::fileType(), name.c_str()));
            converter.addObjectFilter(new Filter(name.c_str()));
        }
    }
    class Filter : public UObjectFilter {
    public:
        explicit Filter(const char* source) : UObjectFilter(source, "CmString") {}
        bool canConvert(CmObject*) override { return true; }
    };
    std::vector<std::string> names;
};

Lists& lists()
{
    static Lists made;
    return made;
}

void BM_FindFileFilterForClass(benchmark::State& state)
{
    lists();
    const UConverter& converter = UConverter::getConverter();
    const FFileType* type = UTextFilter::fileType();
    for (auto _ : state)
        benchmark::DoNotOptimize(converter.findFileFilterForClass("CmString", type));
}

void BM_FindObjectFilter(benchmark::State& state)
{
    lists();
    const UConverter& converter = UConverter::getConverter();
    CmString text("x");
    for (auto _ : state)
        benchmark::DoNotOptimize(converter.findFilter(&text, "CmString"));
}

// The peer: the same names, compared in a plain loop.
void BM_PlainNameLoop(benchmark::State& state)
{
    std::vector<const char*> names;
    for (const std::string& name : lists().names)
        names.push_back(name.c_str());
    const char* wanted = "CmString";
    benchmark::DoNotOptimize(wanted);
    for (auto _ : state) {
        const char* found = nullptr;
        for (const char* name : names)
            if (std::strcmp(name, wanted) == 0) {
                found = name;
                break;
            }
        benchmark::DoNotOptimize(found);
    }
}

} // namespace

BENCHMARK(BM_FindFileFilterForClass);
BENCHMARK(BM_FindObjectFilter);
BENCHMARK(BM_PlainNameLoop);
BENCHMARK_MAIN();
