#pragma once
// What the printer's tests share: a private folder, the scripted dialogs and alerts, the
// printer state reset, and the outside readers of PDF (pdfinfo, pdftoppm).

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/PrintDialog.h"
#include "platform/raster/PixelMap.h"

namespace lumetra::testing {

class PrintTest : public ::testing::Test {
protected:
    PrintTest();
    ~PrintTest() override;
    std::string path(const std::string& name) const { return folder + "/" + name; }

    std::string folder;
    dialogs::ScriptedPrintDialogs printDialogs;
    dialogs::ScriptedAlerts alerts;
};

// The print dialog's answer that prints pages first to last into a PDF file.
dialogs::PrintDialogAnswer toPdf(const std::string& file, int32_t first = 1, int32_t last = 9999);
// The command's standard output, or nothing when it could not run or failed.
std::optional<std::string> runCommand(const std::string& command);
bool havePoppler();
// pdftoppm's rendering of one page at the resolution.
std::optional<raster::PixelMap> renderPdfPage(const std::string& pdf, int page, int dpi, const std::string& prefix);

} // namespace lumetra::testing
