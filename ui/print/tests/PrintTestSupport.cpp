/*
 * Gives a print test a clean start and end, and runs the outside commands that look at its PDFs.
 * The constructor makes a private folder, clears the printer state and installs the scripted
 * dialogs and alerts; the destructor undoes this and deletes the folder. The tool check and the
 * page renderer both go through runCommand, where a non-zero exit counts as no result.
 */
#include "ui/print/tests/PrintTestSupport.h"

#include "foundation/settings/FDefaultPool.h"
#include "platform/print/PrintSession.h"
#include "platform/raster/Png.h"
#include "ui/print/UPrinter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace lumetra::testing {

PrintTest::PrintTest()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumetra-print-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    folder = ::mkdtemp(name.data()) ? name.data() : "";
    UPrinter::resetForTesting();
    print::resetPrinters();
    dialogs::setPrintDialogBackend(&printDialogs);
    dialogs::setAlertBackend(&alerts);
}

PrintTest::~PrintTest()
{
    // The backends are members of this fixture, so they are unhooked before they are destroyed.
    dialogs::setPrintDialogBackend(nullptr);
    dialogs::setAlertBackend(nullptr);
    UPrinter::resetForTesting();
    print::resetPrinters();
    std::error_code ignored;
    if (!folder.empty())
        std::filesystem::remove_all(folder, ignored);
}

dialogs::PrintDialogAnswer toPdf(const std::string& file, int32_t first, int32_t last)
{
    dialogs::PrintDialogAnswer a;
    a.firstPage = first;
    a.lastPage = last;
    a.output = dialogs::PrintDialogAnswer::Output::pdfFile;
    a.path = file;
    return a;
}

std::optional<std::string> runCommand(const std::string& command)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string out;
    char chunk[512];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.append(chunk, n);
    if (::pclose(pipe) != 0)
        return std::nullopt;
    return out;
}

bool havePoppler()
{
    return runCommand("command -v pdftoppm >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1 && echo ok").has_value();
}

std::optional<raster::PixelMap> renderPdfPage(const std::string& pdf, int page, int dpi, const std::string& prefix)
{
    const std::string p = std::to_string(page);
    // With -singlefile the output is prefix.png, with no page number added.
    if (!runCommand("pdftoppm -png -singlefile -r " + std::to_string(dpi) + " -f " + p + " -l " + p + " '" + pdf + "' '" +
                    prefix + "'"))
        return std::nullopt;
    return raster::readPngFile(prefix + ".png");
}

} // namespace lumetra::testing
