// A 10-page print job at 150 dpi on A4: each page drawn into the session's page port (a
// frame and rows of bars) and delivered as a PDF through cairo. The peer draws the same
// pages into pixel maps of the same size and writes their pixels raw to a file: the
// counter "ratio" is the job's time over the peer's, both measured in this run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/ui/BenchFolders.h"
#include "platform/print/PrintSession.h"
#include "platform/raster/PixelMap.h"
#include "platform/raster/Port.h"

namespace {

using namespace lumetra;

constexpr int kPages = 10;
constexpr double kDpi = 150;

void drawPage(raster::Port& port, int page)
{
    port.setForeColor(raster::Rgb::from8(0, 0, 0));
    const int w = port.pixelMap().width(), h = port.pixelMap().height();
    port.paintRect(raster::rect(0, 0, w, 4));
    for (int row = 0; row < 40; ++row)
        port.paintRect(raster::rect(20, 40 + row * 40, 60 + ((row * 37 + page * 11) % (w - 80)), 60 + row * 40));
    port.paintRect(raster::rect(0, h - 4, w, h));
}

double peerSeconds = 0;
double jobSeconds = 0;

std::string folder()
{
    static const std::string path = [] {
        lumetra::bench::isolateFolders();
        return std::filesystem::temp_directory_path().string();
    }();
    return path;
}

void BM_PrintJobToPdf(benchmark::State& state)
{
    print::PageFormat format;
    format.resolution = {kDpi, kDpi};
    const std::string pdf = folder() + "/job.pdf";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto session = print::PrintSession::create();
        if (!session || session->beginDocument(format, {}, {print::Destination::Kind::pdfFile, pdf, ""}) != 0)
            std::abort();
        for (int page = 0; page < kPages; ++page) {
            raster::Port* port = session->beginPage();
            if (!port)
                std::abort();
            drawPage(*port, page);
            if (session->endPage() != 0)
                std::abort();
        }
        if (session->endDocument() != 0)
            std::abort();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        jobSeconds += elapsed;
    }
    jobSeconds /= double(state.iterations());
    if (peerSeconds > 0)
        state.counters["ratio"] = jobSeconds / peerSeconds;
}

void BM_RawPixelsPeer(benchmark::State& state)
{
    print::PageFormat format;
    format.resolution = {kDpi, kDpi};
    const std::string raw = folder() + "/job.raw";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        FILE* out = std::fopen(raw.c_str(), "wb");
        if (!out)
            std::abort();
        for (int page = 0; page < kPages; ++page) {
            raster::PixelMap map(format.pagePixelWidth(), format.pagePixelHeight(), 32);
            map.clear(0xFF);
            raster::Port port(map);
            drawPage(port, page);
            for (int y = 0; y < map.height(); ++y)
                std::fwrite(map.row(y), 4, size_t(map.width()), out);
        }
        if (std::fclose(out) != 0)
            std::abort();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        peerSeconds += elapsed;
    }
    peerSeconds /= double(state.iterations());
}

// The peer first, so that the job's run can report the ratio.
BENCHMARK(BM_RawPixelsPeer)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintJobToPdf)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
