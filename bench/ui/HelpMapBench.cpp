// Loading a help map of 5,000 entries in ten sections, against the plain read of the same
// file into memory (the peer: the same bytes from the same file, no parsing).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ui/controls/UOnlineHelp.h"

namespace {

const std::string& mapFile()
{
    static const std::string path = [] {
        const std::string file =
            (std::filesystem::temp_directory_path() / ("lumetra-help-bench-" + std::to_string(::getpid()) + ".txt"))
                .string();
        std::ofstream out(file, std::ios::binary);
        out << "// generated help map\n";
        for (int section = 0; section < 10; ++section) {
            out << "<Section " << section << ">\n";
            for (int i = 0; i < 500; ++i)
                out << "  key " << section << " " << i << " : page_" << section << "_" << i << ".html\n";
        }
        return file;
    }();
    return path;
}

void BM_HelpMapLoad(benchmark::State& state)
{
    const std::string& file = mapFile();
    for (auto _ : state) {
        auto* help = new lumetra::UOnlineHelp();
        benchmark::DoNotOptimize(help->loadFile(file));
        benchmark::DoNotOptimize(help->countEntries());
        help->release();
    }
}
BENCHMARK(BM_HelpMapLoad);

void BM_PlainRead(benchmark::State& state)
{
    const std::string& file = mapFile();
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_PlainRead);

} // namespace

BENCHMARK_MAIN();
