// Ten pages of a laid-out score printed into a PDF file through the printer (the print
// dialog answered with the file, the pages drawn as vectors on a grid of 300 dots per inch
// and written), against its plainest peer: the same ten pages drawn at the same resolution
// into an offscreen of a page's size. The ratio is what the printer's device and the file
// cost over drawing the pages; the page count and the time a page are counters of one run.
#include "midi/tracks/MidiTracksRegistration.h"
#include "platform/dialogs/PrintDialog.h"
#include "score/draw/ScoreDrawRegistration.h"
#include "score/draw/ScorePrinting.h"
#include "score/draw/ScoreSymbols.h"
#include "score/layout/AutoLayout.h"
#include "score/layout/ScoreLayout.h"
#include "score/settings/ScSettingsSets.h"
#include "score/spacing/ScoreRespacer.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UOffscreen.h"
#include "ui/print/PrintRegistration.h"
#include "ui/print/UPrinter.h"

#include "bench/BenchSeconds.h"
#include "bench/score/BenchStaves.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using namespace lumetra;
using lumetra::bench::BenchStaves;
using lumetra::bench::secondsOf;

constexpr int32_t kStaves = 16;
constexpr int32_t kBars = 200;
constexpr int32_t kPages = 10;
constexpr int32_t kResolution = 300;

std::unique_ptr<BenchStaves> laidOutOnPages()
{
    auto staves = std::make_unique<BenchStaves>(kBars, kStaves);
    staves->frame.viewFlags |= ScoreFrameState::kPageMode;
    Score& score = *staves->score;
    printerPageGeometry(score);
    staves->buildAll();
    staves->passes();
    layOutScore(score);
    return staves;
}

void BM_TenPagesPrintedToPdfAgainstDrawnToAnOffscreen(benchmark::State& state)
{
    registerScoreDraw();
    registerPrint();
    ScoreSymbols::prepare();
    setScoreUnit(16);
    ScSpacingSet::global().initDefaults();
    ScBeamSet::global().initDefaults();
    std::unique_ptr<BenchStaves> staves = laidOutOnPages();
    Score& score = *staves->score;
    const int32_t pages = pageCount(score);
    state.counters["score_pages"] = pages;
    if (pages < kPages) {
        state.SkipWithError("the score has fewer than ten pages");
        return;
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string pdf = (std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "score-print-bench.pdf").string();
    dialogs::ScriptedPrintDialogs dialogs;
    dialogs::setPrintDialogBackend(&dialogs);
    UPrinter::enableSettings();
    UPrinter::ensurePageFormat();

    // The offscreen of a page at the resolution, made once.
    showPage(score, 0);
    URect sheet;
    {
        ScoreTransformSaver saver;
        auto* pixel = new UBitmap(UPoint(1, 1));
        auto* probe = new UOffscreen(pixel);
        sheet = drawShownPage(score, *probe, kResolution);
        probe->release();
        pixel->release();
    }
    auto* pixels = new UBitmap(UPoint(sheet.getWidth() + 1, sheet.getHeight() + 1));
    auto* page = new UOffscreen(pixels);

    double printSeconds = 0.0, drawSeconds = 0.0;
    int32_t printed = 0;
    for (auto _ : state) {
        dialogs::PrintDialogAnswer answer;
        answer.confirmed = true;
        answer.firstPage = 1;
        answer.lastPage = kPages;
        answer.output = dialogs::PrintDialogAnswer::Output::pdfFile;
        answer.path = pdf;
        dialogs.confirm(answer);
        printSeconds += secondsOf([&] {
            UPrinter printer;
            printer.setResolution(kResolution);
            UPageRange range{pages, 1};
            if (printer.beginDocument(&range)) {
                printScorePages(score, printer, range, printed);
                printer.endDocument();
            }
        });
        drawSeconds += secondsOf([&] {
            ScoreTransformSaver saver;
            for (int32_t p = 0; p < kPages; ++p) {
                showPage(score, p);
                drawShownPage(score, *page, kResolution);
            }
            showPage(score, 0);
        });
        benchmark::DoNotOptimize(page);
    }
    if (printed != kPages)
        state.SkipWithError("the printer did not print the ten pages");
    const double n = double(state.iterations());
    state.counters["pages"] = printed;
    state.counters["print_ms_per_page"] = printSeconds / n / kPages * 1e3;
    state.counters["draw_ms_per_page"] = drawSeconds / n / kPages * 1e3;
    state.counters["print_over_draw"] = drawSeconds > 0 ? printSeconds / drawSeconds : 0.0;
    page->release();
    pixels->release();
    dialogs::setPrintDialogBackend(nullptr);
    std::filesystem::remove(pdf);
    setScoreUnit(4);
}

BENCHMARK(BM_TenPagesPrintedToPdfAgainstDrawnToAnOffscreen)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
