#pragma once
// The print dialog as a service: a request (the pages the document has, the printers on
// offer) goes to the print dialog backend, which runs it modally and answers whether the
// user confirmed, the page range chosen and where the job goes (a PDF file, PNG pages or
// a printer).
//
// Backends: ScriptedPrintDialogs, the headless one that tests drive (it answers what it
// was told, in order, keeps every request, and cancels what nobody scripted); and the
// host's default without a window, which cancels every dialog, the safe answer.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace lumetra::dialogs {

struct PrintDialogRequest {
    int32_t minPage = 1, maxPage = 9999; // the range the user may choose from
    std::vector<std::string> printers;   // names, the default first
};

struct PrintDialogAnswer {
    enum class Output : int32_t { pdfFile, pngFiles, printer };
    bool confirmed = false;
    // 9999 or more as the last page: all pages.
    int32_t firstPage = 1, lastPage = 9999;
    int32_t copies = 1;
    Output output = Output::pdfFile;
    std::string path;    // native text, for the files
    std::string printer; // for a printer; empty for the default one
};

class PrintDialogBackend {
public:
    virtual ~PrintDialogBackend() = default;
    virtual PrintDialogAnswer run(const PrintDialogRequest& request) = 0;
};

class ScriptedPrintDialogs : public PrintDialogBackend {
public:
    // The next dialog is confirmed with this answer (confirmed is set).
    void confirm(PrintDialogAnswer answer);
    void cancel();
    PrintDialogAnswer run(const PrintDialogRequest& request) override;

    const std::vector<PrintDialogRequest>& requests() const { return requests_; }
    int32_t unscriptedCount() const { return unscripted_; }
    size_t pending() const { return script_.size(); }

private:
    std::deque<PrintDialogAnswer> script_;
    std::vector<PrintDialogRequest> requests_;
    int32_t unscripted_ = 0;
};

// The backend in use: the host's unless another was set (null restores the host's).
PrintDialogBackend& printDialogBackend();
void setPrintDialogBackend(PrintDialogBackend* backend);

} // namespace lumetra::dialogs
