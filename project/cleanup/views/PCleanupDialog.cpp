/*
 * Lets the user pick a folder, scan it for unused files and delete selected ones from a modal
 * dialog. Start posts a message to the dialog itself, and the scan runs inside the handler of that
 * message; hints, paths and the finish come back as further posted messages, let through by the
 * scan's step callback. The scan object owns the results and the list definition keeps only row
 * indices into them, so new results need a cleared selection and a new row count. While the
 * scanning flag is set, starting, deleting and choosing a folder are refused and Close means
 * Cancel.
 */
#include "project/cleanup/views/PCleanupDialog.h"

#include "audio/processing/plugin/PAFxProcess.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/BusyCursor.h"
#include "project/document/PAppVersion.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"

#include <cstdio>
#include <vector>

namespace lumetra {

namespace {

constexpr const char* kTitle = "Cleanup %s Project Folders";
constexpr const char* kHome = "Home";
constexpr const char* kDiskspace = "Diskspace used: ";
constexpr int32_t kMatrixStyle = 16;
// Row selection kept by the definition, grids, click selects, the dialog table's look.
constexpr int32_t kMatrixFlags = 0x1000 | 0x8000 | 0x10000 | 0x80000 | 0x400 | 0x800;
constexpr int32_t kTextHeight = 18;
constexpr int32_t kButtonWidth = 90;
const uint32_t kStringKey = FMessage::hashName("String");

std::string titleText()
{
    char text[256];
    // The translation itself is the format, so it must keep the one %s and add no other
    // conversion. Text beyond 255 bytes is cut, still terminated.
    std::snprintf(text, sizeof text, tr(kTitle), PAppVersion::kApplicationName);
    return text;
}

} // namespace

// ---------------------------------------------------------------- the result list

bool PCleanupDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    // A row without a result draws nothing and still answers true; the results may shrink in
    // deleteFiles() before showResults() adjusts the row count.
    if (!port || !dialog_ || row < 0 || size_t(row) >= dialog_->getScan().getResults().size())
        return true;
    const PCleanupResult& result = dialog_->getScan().getResults()[size_t(row)];
    URect inside = cell;
    inside.left += kInset;
    inside.right -= kInset;
    if (column == 0) {
        port->drawTextInRect(result.path.c_str(), inside, 1, 0);
    } else if (column == 1 && result.size > 0) {
        // The box for the size ends two insets short of the cell's edge. A file of 0 bytes never
        // gets here, so its size cell stays blank.
        inside.right -= kInset;
        port->drawTextInRect(cleanupSizeText(result.size).c_str(), inside, 2, 0);
    }
    return true;
}

bool PCleanupDef::selectRow(int32_t row)
{
    if (!dialog_ || row < 0 || size_t(row) >= dialog_->getScan().getResults().size())
        return false;
    selected_.insert(row);
    dialog_->selectionChanged();
    return true;
}

bool PCleanupDef::deselectRow(int32_t row)
{
    // The dialog hears only of a real change; a row that was not selected still answers true.
    if (selected_.erase(row) && dialog_)
        dialog_->selectionChanged();
    return true;
}

bool PCleanupDef::isRowSelected(int32_t row) { return selected_.count(row) != 0; }

const char* PCleanupDef::getRowText(int32_t row)
{
    if (!dialog_ || row < 0 || size_t(row) >= dialog_->getScan().getResults().size())
        return nullptr;
    // The pointer belongs to the result's own string, so it must not be kept past a new scan or a
    // deletion.
    return dialog_->getScan().getResults()[size_t(row)].path.c_str();
}

// ---------------------------------------------------------------- the dialog

PCleanupDialog::PCleanupDialog(const std::string& searchFolder)
    : UModalDialog(URect(0, 0, kWidth, kHeight), kStyle, titleText().c_str())
{
    // Supplies the metrics when the dialog has no scheme; it lives only as long as the
    // constructor, so the pointer must not be stored.
    UScheme standard;
    UScheme* scheme = getScheme() ? getScheme() : &standard;
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t button = scheme->getMetric(SchemeMetric::kButtonHeight);
    const int32_t W = getWidth(), H = getHeight();

    URect at(m, m, m + kButtonWidth + 30, m + button);
    folderButton_ = makePushButton(at, "Search Folder", kSearchFolderTag);
    addChild(folderButton_);
    folderValue_ = new UStringValue;
    folderDisplay_
        = new UTextDisplay(URect(at.right + m, m, W - m, m + button), UTextDisplay::kShorten, folderValue_, nullptr, 0);
    addChild(folderDisplay_);
    hintValue_ = new UStringValue(tr(PCleanupScan::kStartHint));
    hintDisplay_ = new UTextDisplay(
        URect(m, at.bottom + m, W - m, at.bottom + m + kTextHeight), UTextDisplay::kShorten, hintValue_, nullptr, 0);
    addChild(hintDisplay_);
    const int32_t listTop = hintDisplay_->getFrame().bottom + m;
    // The list fills what is left between the hint, placed from the top, and this line, placed
    // from the bottom. With a height of 400, a margin of 10 and buttons 20 high, the status text
    // runs from 342 to 360 and the buttons start at 370.
    const int32_t statusTop = H - 2 * m - button - kTextHeight;
    auto* columns = new UColumnList;
    columns->addColumn(kPathWidth, tr("Path"), 100, 0);
    columns->addColumn(kSizeWidth, tr("Size"), 10, 0);
    def_ = new PCleanupDef(this);
    matrix_ = new UMatrixView(URect(m, listTop, W - m, statusTop - m), kMatrixFlags, def_, columns, kMatrixStyle);
    matrix_->setRowHeight(scheme->getMetric(SchemeMetric::kListRowHeight));
    matrix_->setRowCount(0);
    addChild(matrix_);
    statusValue_ = new UStringValue;
    statusDisplay_ = new UTextDisplay(
        URect(m, statusTop, W - m, statusTop + kTextHeight), UTextDisplay::kShorten, statusValue_, nullptr, 0);
    addChild(statusDisplay_);

    // The buttons along the bottom: Close at the right, then Start; Select All and Delete
    // at the left.
    URect r(W - m - kButtonWidth, H - m - button, W - m, H - m);
    closeButton_ = makePushButton(r, "Close", kCloseTag);
    r.offset(-(kButtonWidth + m), 0);
    startButton_ = makePushButton(r, "Start", kStartTag);
    URect left(m, H - m - button, m + kButtonWidth, H - m);
    selectAllButton_ = makePushButton(left, "Select All", kSelectAllTag);
    left.offset(kButtonWidth + m, 0);
    deleteButton_ = makePushButton(left, "Delete", kDeleteTag);
    for (UControl* control : {closeButton_, startButton_, selectAllButton_, deleteButton_})
        addChild(control);
    setDefaultButton(startButton_);
    // Comes after the controls are built, since it fills the folder display, empties the matrix
    // through the definition and creates the first scan object, which the cells read.
    setSearchFolder(searchFolder);
    selectionChanged();
}

PCleanupDialog::~PCleanupDialog()
{
    // Messages to this dialog may still be waiting; they are withdrawn first so that none reaches
    // a destroyed object.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    for (UStringValue* value : {folderValue_, hintValue_, statusValue_})
        if (value)
            value->release();
}

UControl* PCleanupDialog::getButton(int32_t tag) const
{
    switch (tag) {
    case kCloseTag:
        return closeButton_;
    case kStartTag:
        return startButton_;
    case kSelectAllTag:
        return selectAllButton_;
    case kDeleteTag:
        return deleteButton_;
    case kSearchFolderTag:
        return folderButton_;
    default:
        return nullptr;
    }
}

void PCleanupDialog::setText(UStringValue* value, UTextDisplay* display, const char* text)
{
    if (!value)
        return;
    // A null text clears the line.
    value->setText(text ? text : "");
    if (display)
        display->invalidateAll();
}

void PCleanupDialog::setSearchFolder(const std::string& folder)
{
    searchFolder_ = folder;
    // Destroys the old scan with its results, hence the reset of selection and rows below. Callers
    // must not do this during a scan, because runScan() is then still inside the old object's
    // run().
    scan_ = std::make_unique<PCleanupScan>(folder);
    // An empty folder is shown as Home, while the scan receives the empty string itself.
    folderText_ = folder.empty() ? tr(kHome) : folder.c_str();
    setText(folderValue_, folderDisplay_, folderText_.text());
    if (matrix_) {
        def_->clearSelection();
        matrix_->setRowCount(0);
        matrix_->invalidateAll();
    }
}

const char* PCleanupDialog::getHintText() const { return hintValue_->getText().text(); }
const char* PCleanupDialog::getStatusText() const { return statusValue_->getText().text(); }

void PCleanupDialog::post(int32_t id, const char* text)
{
    auto* message = new FMessage(uint32_t(id));
    if (text)
        message->getAttributes().setString(kStringKey, text, false);
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->post(this, message);
    else
        message->release();
}

void PCleanupDialog::start()
{
    // Messages are handled while a scan runs, so a second start could arrive and replace the scan
    // object under its own run().
    if (scanning_ || !startButton_->isEnabled())
        return;
    // Set before selectionChanged() below, which reads it to disable Select All and Delete.
    scanning_ = true;
    startButton_->setEnabled(false);
    folderButton_->setEnabled(false);
    closeButton_->setName(tr("Cancel"));
    setText(hintValue_, hintDisplay_, tr(PCleanupScan::kSearching));
    scan_ = std::make_unique<PCleanupScan>(searchFolder_);
    def_->clearSelection();
    matrix_->setRowCount(0);
    matrix_->invalidateAll();
    selectionChanged();
    // Posted and not called, so that the button's update returns before the long scan begins.
    post(kScanMessage, nullptr);
}

void PCleanupDialog::runScan()
{
    PCleanupScan::Listener listener;
    listener.hint = [this](const std::string& text) { post(kHintMessage, text.c_str()); };
    listener.status = [this](const std::string& path) { post(kStatusMessage, path.c_str()); };
    // The dialog answers between files: its own messages, a click on Cancel.
    listener.step = [] {
        // Whatever is handled here runs inside scan_->run(), so it must not replace or destroy
        // scan_; the scanning_ checks in start(), deleteSelected() and chooseSearchFolder() see to
        // that.
        if (UController* controller = UController::getController())
            controller->runOnceIfPending();
    };
    // The return value is not needed: a cancelled scan finishes the same way and shows what it had
    // found so far.
    scan_->run(listener);
    // Hints and paths may still be queued at this point; calling finishScan() directly would let a
    // late path overwrite the total it shows.
    post(kFinishedMessage, nullptr);
}

void PCleanupDialog::finishScan()
{
    scanning_ = false;
    startButton_->setEnabled(true);
    folderButton_->setEnabled(true);
    closeButton_->setName(tr("Close"));
    // Removes the last path. showResults() then writes the total if there are rows; with none, the
    // line stays empty.
    setText(statusValue_, statusDisplay_, "");
    showResults();
}

void PCleanupDialog::showResults()
{
    // Rows are indices into the results: once row 0 of three is deleted, the former row 2 is row
    // 1, so an old selection would mean other files.
    def_->clearSelection();
    matrix_->setRowCount(int32_t(scan_->getResults().size()));
    matrix_->invalidateAll();
    selectionChanged();
}

void PCleanupDialog::selectionChanged()
{
    if (!selectAllButton_)
        return;
    const bool rows = matrix_ && matrix_->getRowCount() > 0;
    selectAllButton_->setEnabled(rows && !scanning_);
    deleteButton_->setEnabled(rows && !scanning_ && !def_->getSelection().empty());
    // The total covers all results, not just the selected ones. It is held back during a scan,
    // when this line shows the current path.
    if (rows && !scanning_) {
        const std::string text = std::string(tr(kDiskspace)) + cleanupSizeText(scan_->getTotalSize());
        setText(statusValue_, statusDisplay_, text.c_str());
    }
    if (matrix_)
        matrix_->invalidateAll();
}

void PCleanupDialog::selectAll()
{
    for (int32_t row = 0; row < matrix_->getRowCount(); ++row)
        def_->selectRow(row);
}

void PCleanupDialog::deleteSelected()
{
    if (scanning_ || def_->getSelection().empty())
        return;
    // A copy, so the indices given to deleteFiles() stay fixed whatever happens to the selection
    // meanwhile.
    const std::vector<int32_t> rows(def_->getSelection().begin(), def_->getSelection().end());
    {
        dialogs::BusyCursorScope busy;
        scan_->deleteFiles(rows);
    }
    // Runs whatever the outcome, so files that were kept stay listed but lose their selection.
    showResults();
}

void PCleanupDialog::chooseSearchFolder()
{
    if (scanning_)
        return;
    FNPath* start = searchFolder_.empty() ? nullptr : new FNPath(searchFolder_.c_str(), kPathFolder);
    FPath* chosen = FNFileSystem::getNativeFileSystem().chooseFolder(tr("Set Search Folder"), start);
    if (start)
        start->release();
    auto* native = dynamic_cast<FNPath*>(chosen);
    const std::string folder = native ? native->nativePath() : std::string();
    if (chosen)
        chosen->release();
    // Choosing the folder already set leaves the present results and selection alone.
    if (folder != searchFolder_)
        setSearchFolder(folder);
}

void PCleanupDialog::closeOrCancel()
{
    if (scanning_)
        scan_->cancel();
    else
        close();
}

void PCleanupDialog::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    // Only a non-zero value counts as a press; a control going back to zero is left to the base
    // class.
    if (!value || value->getValue() == 0)
        return UModalDialog::update(sender, hint);
    switch (value->getTag()) {
    case kCloseTag:
        closeOrCancel();
        break;
    case kStartTag:
        start();
        break;
    case kSelectAllTag:
        selectAll();
        break;
    case kDeleteTag:
        deleteSelected();
        break;
    case kSearchFolderTag:
        chooseSearchFolder();
        break;
    default:
        UModalDialog::update(sender, hint);
    }
}

bool PCleanupDialog::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    switch (int32_t(message->getID())) {
    case kHintMessage:
        setText(hintValue_, hintDisplay_, message->getAttributes().getString(kStringKey));
        return true;
    case kStatusMessage:
        setText(statusValue_, statusDisplay_, message->getAttributes().getString(kStringKey));
        return true;
    case kFinishedMessage:
        finishScan();
        return true;
    case kScanMessage:
        // Returns only when the scan has ended; until then this method is entered again, from the
        // step callback, for the hint and status messages.
        runScan();
        return true;
    default:
        return UModalDialog::handleMessage(message);
    }
}

void registerCleanupDialogClasses()
{
    // An instance made by this factory is given no dialog, so the definition's methods check
    // dialog_ before using it.
    registerClass<PCleanupDef>(UMatrixDef::classRecord(), &createDefaultInstance<PCleanupDef>);
    registerClass<PCleanupDialog>(UModalDialog::classRecord(), &createDefaultInstance<PCleanupDialog>);
    // The scan calls this with true before it reads projects and with false afterwards, also when
    // cancelled, so that plug-ins are not loaded merely to find out which files a project uses.
    PCleanupScan::setPluginLoadingSwitch(&PAFxProcess::setSkipLoadOnRead);
}

void runCleanupDialog()
{
    auto* dialog = new PCleanupDialog();
    dialog->runModal();
    dialog->release();
}

} // namespace lumetra
