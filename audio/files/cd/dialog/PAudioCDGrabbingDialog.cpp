/*
 * Runs a modal dialog that grabs or previews CD tracks through the current AudioCDGrabber and
 * returns the files it wrote. The constructor lays out the controls and selects the drive; changes
 * to them arrive in update(), which starts or stops a run, partly by posting a message to the
 * dialog itself. The grabber's listener calls the note methods, and handleMessage() shows the
 * posted results on the main thread. setBusy() switches the controls between idle, grabbing and
 * playing, while idlePass() follows the playback position. The list of grabbed files is shared
 * with the worker, so it is read and changed under lock_.
 */
#include "audio/files/cd/dialog/PAudioCDGrabbingDialog.h"

#include "audio/files/cd/AudioCDGrabber.h"
#include "audio/files/cd/dialog/PCDPlayControls.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FIdleReceivers.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FClass.h"
#include "model/PPool.h"
#include "foundation/text/ByteCountText.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "transport/TTimeDomain.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UProgressBar.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>

namespace lumetra {

namespace {

constexpr int32_t kInset = 3;
// Sets the height of the track list on screen, not the number of tracks; setRowCount() gives that
// from the disc.
constexpr int32_t kListRows = 16;
constexpr int32_t kMatrixFlags = 0x20C1A;
constexpr int32_t kHeaderHeight = 16;
constexpr int32_t kTimeLabelWidth = 50;
constexpr uint32_t kMenuStyle = UTextDisplay::kFramed;
constexpr int32_t kMenuTitleWidth = 50;

// Steady time, so a change of the system clock cannot disturb a timeout or the estimate of the
// time left. The values mean something only as differences.
int64_t nowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The watch while a stop or a restart waits for the grabber.
class BusyCursor {
public:
    // Keeps the controller it found, so the destructor switches the cursor off on the same one.
    // Without a controller both do nothing.
    BusyCursor() : controller_(UController::getController())
    {
        if (controller_)
            controller_->setBusyCursor(true);
    }
    ~BusyCursor()
    {
        if (controller_)
            controller_->setBusyCursor(false);
    }
    // A copy's destructor would switch the cursor off while the first object still wants it on.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    UController* controller_;
};

// The dialog's listener on the grabber: what comes on the worker thread reaches the dialog's
// controls through the dialog's notes, which post to it.
class PCDGrabProgress final : public AudioCDGrabListener {
public:
    explicit PCDGrabProgress(PAudioCDGrabbingDialog* dialog) : dialog_(dialog) {}
    void grabbingFinished() override { dialog_->noteFinished(); }
    void progressChanged(double percent) override { dialog_->noteProgress(percent); }
    // A null path is passed on as an empty string, since the notes build their text from it.
    void fileStarted(FNPath* path, int32_t) override { dialog_->noteFileStarted(path ? path->nativePath() : ""); }
    void fileGrabbed(FNPath* path) override { dialog_->noteFileGrabbed(path ? path->nativePath() : ""); }

private:
    PAudioCDGrabbingDialog* dialog_;
};

// The integer division drops the part of a second: at the CD's 75 sectors per second, 224 sectors
// show as 2 seconds, not 2.99.
std::string secondsText(int32_t sectors)
{
    TTimeValue value;
    value.setDomain(TTimeDomain(kDomainSeconds));
    value.setTime(TTime(gSecondsDomain, double(sectors / AudioCDGrabber::kSectorsPerSecond)));
    CmStr text;
    value.getDisplayText(text);
    return text.text();
}

} // namespace

// ---------------------------------------------------------------- the lists

bool PCDTrackListDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    if (!port || !dialog_)
        return true;
    AudioCDGrabber* grabber = dialog_->getGrabber();
    // The disc can change between two draws, so the row is checked against the grabber's present
    // track count and not the list's own.
    if (!grabber || row < 0 || row >= grabber->getTrackCount())
        return true;
    if (column == PAudioCDGrabbingDialog::kGrabColumn && grabber->isAudioTrack(row)) {
        // The check box is a square four pixels lower than the cell, centred across it. In a cell
        // 70 wide and 16 high its side is 12 and it starts 29 pixels from the left.
        const int32_t size = cell.getHeight() - 4;
        URect box(cell.left + (cell.getWidth() - size) / 2, cell.top + 2, 0, 0);
        box.right = box.left + size;
        box.bottom = box.top + size;
        port->setBrushColor(1);
        port->fillRect(box);
        port->setPenColor(0);
        port->frameRect(box);
        // The list's row selection is the check mark: a selected row is a track to grab. There is
        // no separate flag, so whatever changes the selection changes the box.
        if (dialog_->getTrackList() && dialog_->getTrackList()->isRowSelected(row)) {
            UPen pen(18);
            pen.width = 2;
            port->setPen(pen);
            const URect cross(box.left + 2, box.top + 2, box.right - 2, box.bottom - 2);
            port->moveTo(UPoint(cross.left, cross.top));
            port->lineTo(UPoint(cross.right, cross.bottom));
            port->moveTo(UPoint(cross.right, cross.top));
            port->lineTo(UPoint(cross.left, cross.bottom));
            // Puts a plain pen back, so that the wide pen of the cross does not carry over to what
            // is drawn next on this port.
            port->setPen(UPen(0));
        }
        return true;
    }
    // A data track gets here in the grab column too, and cellText() gives it "[Data]" in place of
    // a box.
    const std::string text = dialog_->cellText(column, row);
    if (text.empty())
        return true;
    switch (column) {
    case PAudioCDGrabbingDialog::kGrabColumn:
        port->drawTextInRect(text.c_str(), URect(cell.left, cell.top + 3, cell.right, cell.bottom), 0x11, 0);
        break;
    case PAudioCDGrabbingDialog::kTrackColumn:
        port->drawTextInRect(text.c_str(), cell, 1, kInset);
        break;
    case PAudioCDGrabbingDialog::kLengthColumn:
        // Length and size pass a share of the cell's width where the other columns pass kInset: 23
        // for a cell 70 wide.
        port->drawTextInRect(text.c_str(), cell, 2, cell.getWidth() / 3);
        break;
    case PAudioCDGrabbingDialog::kSizeColumn:
        port->drawTextInRect(text.c_str(), cell, 2, cell.getWidth() / 4);
        break;
    default:
        port->drawTextInRect(text.c_str(), cell, 2, kInset);
        break;
    }
    return true;
}

// True means the click was dealt with here, false that this cell offers nothing to edit. Nothing
// can be edited during a run, as the worker is then using the tracks chosen before.
bool PCDTrackListDef::editCell(const URect& cell, int32_t column, int32_t row, bool)
{
    UMatrixView* list = dialog_ ? dialog_->getTrackList() : nullptr;
    AudioCDGrabber* grabber = dialog_ ? dialog_->getGrabber() : nullptr;
    if (!list || !grabber || row < 0 || row >= grabber->getTrackCount() || dialog_->isBusy())
        return false;
    if (column == PAudioCDGrabbingDialog::kGrabColumn) {
        // A click on a data track is taken but changes nothing, so such a track cannot be checked
        // this way.
        if (!grabber->isAudioTrack(row))
            return true;
        list->isRowSelected(row) ? list->deselectRow(row) : list->selectRow(row);
        return true;
    }
    if (column != PAudioCDGrabbingDialog::kTrackColumn)
        return false;
    CmStr name;
    grabber->getTrackName(row, name);
    auto* value = new UStringValue(name.text());
    // With the dialog as owner and this tag, the edited text comes back through update(), which
    // hands it to renameTrack().
    value->setOwner(dialog_, PAudioCDGrabbingDialog::kTrackName);
    if (dialog_->editedName_) {
        // The value of the previous edit loses its owner before it is released: the old editor may
        // still hold it, and a late change must not reach the dialog as a rename of the new row.
        dialog_->editedName_->setOwner(nullptr, 0);
        dialog_->editedName_->release();
    }
    dialog_->editedName_ = value;
    // The value does not know its track, so the row is kept beside it. Both must be set together,
    // or the name would go to another track.
    dialog_->editedRow_ = row;
    auto* edit = new UTextEdit(cell, 0, value, nullptr, 0);
    if (UScheme* scheme = list->getScheme()) {
        edit->setFont(scheme->getFont(SchemeFont::kListFont));
        edit->setTextBrush(scheme->getBrush(SchemeElement::kListFore));
    }
    list->setCellEditor(edit);
    return true;
}

const char* PCDTrackListDef::getRowText(int32_t row)
{
    // The text is kept in a member because the caller gets a bare pointer; it holds until the next
    // call replaces the string.
    rowText_ = dialog_ ? dialog_->cellText(PAudioCDGrabbingDialog::kTrackColumn, row) : "";
    return rowText_.c_str();
}

bool PCDGrabbedFilesDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    if (!port || !dialog_ || column != 0)
        return true;
    // Works on a copy made under the lock, since the worker may add a file while the list draws. A
    // row beyond the files gives an empty string and draws nothing.
    const std::string file = dialog_->getGrabbedFile(row);
    if (!file.empty())
        port->drawTextInRect(file.c_str(), cell, 1, kInset);
    return true;
}

// ---------------------------------------------------------------- the dialog

PAudioCDGrabbingDialog::PAudioCDGrabbingDialog(const FPath* folder)
    : UModalDialog(URect(0, 0, kWidth, kHeight), kStyle, tr("Import from Audio CD"))
{
    setRunner(this);
    folder_ = new FNPath(kPathFolder);
    if (folder) {
        static_cast<FPath&>(*folder_) = *folder;
    } else {
        // Without a folder from the caller, a path with a placeholder name is built in the support
        // folder and just its folder part is taken over.
        FNPath inSupport("Dummy Filename", FNPath::kSupportFolder, kPathFile, nullptr, true);
        CmStr text;
        inSupport.copyFolder(text);
        folder_->setNativePath(text.text());
    }
    // With no grabber the constructor ends here and the controls below are not made. That is why
    // the destructor and several methods test the grabber or the controls for null.
    grabber_ = AudioCDGrabber::current();
    if (!grabber_)
        return; // no CD support: an empty dialog
    // Must come before the layout, which depends on the grabber's flags, and before the drive list
    // is filled.
    grabber_->initDefaults();

    // Stands in for the metrics when the dialog has no scheme of its own yet. It lives on the
    // stack, so the scheme pointer may not be kept past the constructor.
    UScheme standard;
    UScheme* scheme = getScheme() ? getScheme() : &standard;
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t bh = scheme->getMetric(SchemeMetric::kButtonHeight);
    const int32_t bw = scheme->getMetric(SchemeMetric::kButtonWidth);
    const int32_t rowHeight = scheme->getMetric(SchemeMetric::kListRowHeight);
    const int32_t w = getWidth();
    const int32_t inner = w - 2 * m;
    int32_t y = m;

    // The drives, and the speeds beside them unless the grabber offers no choice.
    drives_ = new UStringListValue;
    drives_->setOwner(this, kDrives);
    const bool speedChoice = !grabber_->hasFlag(AudioCDGrabber::kNoSpeedChoice);
    // Two menus share the width with one margin between them. With an inner width of 500 and a
    // margin of 10 each is 245 wide, which leaves 10 in the middle.
    const int32_t menuWidth = speedChoice ? inner / 2 - m / 2 : inner;
    // The menu's box first, its title after it.
    const int32_t box = menuWidth - kMenuTitleWidth;
    addChild(new UOptionMenu(URect(m, y, m + menuWidth, y + bh), kMenuStyle, drives_, tr("Drives"), box));
    if (speedChoice) {
        speeds_ = new UStringListValue;
        speeds_->setOwner(this, kSpeeds);
        addChild(new UOptionMenu(URect(w - m - menuWidth, y, w - m, y + bh), kMenuStyle, speeds_, tr("Speeds"), box));
    }
    y += bh + m;

    auto* columns = new UColumnList;
    columns->addColumn(70, tr("Grab"), 20, 0);
    columns->addColumn(90, tr("Track"), 20, 0);
    columns->addColumn(70, tr("Length"), 20, 0);
    columns->addColumn(90, tr("Size"), 20, 0);
    columns->addColumn(70, tr("Grab Start"), 20, 0);
    columns->addColumn(70, tr("Grab End"), 20, 0);
    const int32_t listHeight = kHeaderHeight + kListRows * rowHeight + 4;
    trackList_ = new UMatrixView(URect(m, y, w - m, y + listHeight), kMatrixFlags, new PCDTrackListDef(this), columns,
                                 kHeaderHeight);
    trackList_->setRowHeight(rowHeight);
    addChild(trackList_);
    // Changes in the list now reach update() with the list itself as sender. The destructor takes
    // the dialog off again.
    trackList_->addDependent(this);
    y += listHeight + m;

    // The progress of a grab, or the preview in its place while no grab runs.
    const URect area(m, y, w - m, y + 2 * bh + m / 2);
    // The progress area and the play controls are made for the same rectangle, and showArea() puts
    // one of them in the dialog at a time. The dialog keeps its own reference to both, so the one
    // not shown stays alive.
    progressArea_ = new UView(area, nullptr);
    const int32_t aw = area.getWidth();
    progressBar_ = new UProgressBar(URect(0, 0, aw, bh), UProgressBar::kFramed);
    progress_ = progressBar_->getValue();
    progressArea_->addChild(progressBar_);
    progressBar_->setEnabled(false);
    const int32_t labelWidth = 80;
    const int32_t ly = bh + m / 2;
    progressArea_->addChild(new ULabel(URect(0, ly, labelWidth, ly + bh), tr("Importing: "), 0x01, 0));
    fileLabel_ = new ULabel(URect(labelWidth, ly, aw - kTimeLabelWidth, ly + bh), "", 0x01, 0);
    progressArea_->addChild(fileLabel_);
    timeLabel_ = new ULabel(URect(aw - kTimeLabelWidth, ly, aw, ly + bh), "", 0x02, 0);
    progressArea_->addChild(timeLabel_);
    if (grabber_->hasFlag(AudioCDGrabber::kCanPlay)) {
        playControls_ = new PCDPlayControls(area, this);
        // The button reports to the dialog, not to the controls around it, so that playing runs
        // through update() like grabbing does.
        playControls_->getPlayButton()->setOwner(this, kPlay);
    }
    // Without play support the progress area stays in place for the whole life of the dialog.
    showArea(playControls_ ? static_cast<UView*>(playControls_) : progressArea_);
    y = area.bottom + m;

    // The file-name stem and the folder.
    fileName_ = new UStringValue(tr("Track"));
    fileName_->setOwner(this, kFileName);
    addChild(new ULabel(URect(m, y, m + labelWidth, y + bh), tr("File Name"), 0x01, 0));
    const int32_t buttonLeft = w - m - bw - 20;
    fileNameField_ = new UTextEdit(URect(m + labelWidth, y, buttonLeft - m, y + bh),
                                   UTextDisplay::kFramed | UTextDisplay::kFixedFrame, fileName_, "",
                                   buttonLeft - m - (m + labelWidth));
    addChild(fileNameField_);
    folderButton_ = makePushButton(URect(buttonLeft, y, w - m, y + bh), "Change Folder", kChangeFolder);
    folderButton_->setSizeMode(0);
    addChild(folderButton_);
    y += bh + m / 2;
    addChild(new ULabel(URect(m, y, m + labelWidth, y + bh), tr("Folder: "), 0x01, 0));
    folderLabel_ = new ULabel(URect(m + labelWidth, y, w - m, y + bh), "", 0x01, 0);
    addChild(folderLabel_);
    showFolder();
    y += bh + m;

    auto* grabbedColumns = new UColumnList;
    grabbedColumns->addColumn(70, tr("Grabbed Files"), 20, 0);
    const int32_t bottom = getHeight() - bh - 2 * m;
    // The list reaches down to the buttons, but keeps room for at least two rows if the metrics
    // leave less than that.
    grabbedList_ = new UMatrixView(URect(m, y, w - m, std::max(bottom, y + 2 * rowHeight)), kMatrixFlags,
                                   new PCDGrabbedFilesDef(this), grabbedColumns, kHeaderHeight);
    grabbedList_->setRowHeight(rowHeight);
    addChild(grabbedList_);

    UPoint leftMost;
    addOkCancelButtons(kOkTag, kCancelTag, &leftMost);
    okButton_ = getDefaultButton();
    // The Grab button goes one margin to the left of the leftmost standard button, whose place
    // addOkCancelButtons() reported.
    const URect grabAt(leftMost.x - m - bw, leftMost.y, leftMost.x - m, leftMost.y + bh);
    grabButton_ = makePushButton(grabAt, "Grab", kGrab);
    addChild(grabButton_);
    // OK is known as the default button; Cancel has to be looked up by its tag. setBusy() needs
    // both to disable them during a run.
    for (UView* child = getFirstChild(); child; child = getChildAfter(child))
        if (auto* control = dynamic_cast<UControl*>(child); control && control->getTag() == kCancelTag)
            cancelButton_ = control;
    addHelpButton("audio cd import");

    fillDrives();
    // Follows fillDrives(), which sets the value read here. It selects that drive, sizes the track
    // list and fills the speeds, so the list and both menus must exist by now.
    driveChanged();
    // The listener holds a plain pointer to the dialog. It is set last, when the controls its
    // notes touch are there, and the destructor removes it first.
    grabber_->setListener(new PCDGrabProgress(this));
    updateDestination();
    if (UController* controller = UController::getController()) {
        controller->addIdleReceiver(this);
        idleReceiver_ = true;
    }
}

// The order matters: first the listener goes, so that no new note is posted, then the idle calls,
// then the messages already posted. Only after that are the views and values released that those
// would have used.
PAudioCDGrabbingDialog::~PAudioCDGrabbingDialog()
{
    if (grabber_) {
        grabber_->setListener(nullptr);
        grabber_->saveSettings();
    }
    if (idleReceiver_)
        if (UController* controller = UController::getController())
            controller->removeIdleReceiver(this);
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    if (trackList_)
        trackList_->removeDependent(this);
    // Gives back the dialog's own reference to each area. The one of the two that is shown has a
    // further reference, held by the frame since showArea().
    for (UView* area : {static_cast<UView*>(playControls_), progressArea_})
        if (area)
            area->release();
    for (UValue* value : {static_cast<UValue*>(drives_), static_cast<UValue*>(speeds_), static_cast<UValue*>(fileName_),
                          static_cast<UValue*>(editedName_)})
        if (value) {
            // A control may still hold the value, so it loses its owner first and a late change
            // cannot call into the destroyed dialog.
            value->setOwner(nullptr, 0);
            value->release();
        }
    if (folder_)
        folder_->release();
}

bool PAudioCDGrabbingDialog::isAvailable() { return AudioCDGrabber::current() != nullptr; }

// Keeps the dialog open while the grabber is busy, since its listener points at the dialog.
// Without a grabber there is nothing to wait for.
bool PAudioCDGrabbingDialog::canClose() { return !grabber_ || !grabber_->isBusy(); }

// Returns a copy, as the worker may append to the list as soon as the lock is released.
std::vector<std::string> PAudioCDGrabbingDialog::getGrabbedFiles()
{
    std::lock_guard hold(lock_);
    return grabbed_;
}

std::string PAudioCDGrabbingDialog::getGrabbedFile(int32_t index)
{
    std::lock_guard hold(lock_);
    return index >= 0 && size_t(index) < grabbed_.size() ? grabbed_[size_t(index)] : std::string();
}

std::string PAudioCDGrabbingDialog::getFileLabel() const { return fileLabel_ ? fileLabel_->getName().text() : ""; }

std::string PAudioCDGrabbingDialog::getTimeLabel() const { return timeLabel_ ? timeLabel_->getName().text() : ""; }

// The text of one cell, used for drawing and for the row text. Empty means nothing to show: a bad
// row, an audio track's grab cell, or a data track's length, size and range.
std::string PAudioCDGrabbingDialog::cellText(int32_t column, int32_t row)
{
    if (!grabber_ || row < 0 || row >= grabber_->getTrackCount())
        return "";
    const bool audio = grabber_->isAudioTrack(row);
    const int32_t sectors = grabber_->getTrackLength(row);
    char text[64];
    switch (column) {
    case kGrabColumn:
        return audio ? "" : tr("[Data]");
    case kTrackColumn: {
        CmStr name;
        grabber_->getTrackName(row, name);
        return name.text();
    }
    case kLengthColumn:
        if (!audio)
            return "";
        // A minute is 4500 sectors, 60 times 75. A track of 16000 sectors gives 3 minutes and 213
        // % 60 = 33 seconds, so "3:33".
        std::snprintf(text, sizeof text, "%d:%02d", sectors / 4500, sectors / 75 % 60);
        return text;
    case kSizeColumn:
        if (!audio)
            return "";
        // Counts whole seconds only, like the length column. The 64-bit product keeps a long track
        // from overflowing.
        return formatByteCount(text, sizeof text,
                               double(int64_t(sectors / 75) * AudioCDGrabber::kBytesPerSecond));
    case kStartColumn:
        return audio ? secondsText(grabber_->getGrabStart(row)) : "";
    case kEndColumn:
        // Start and length are sectors within the track, so their sum is the end of the range
        // counted from the track's beginning.
        return audio ? secondsText(grabber_->getGrabStart(row) + grabber_->getGrabLength(row)) : "";
    default:
        return "";
    }
}

// Assumes the rest goes at the average speed so far. At 25 percent after 10500 ms, 0.75 / (0.25 /
// 10500) is 31500 ms, shown as "0:31". Before there is progress or elapsed time the text is empty,
// which also avoids a division by zero.
std::string PAudioCDGrabbingDialog::remainingText(double percent, int64_t elapsedMilliseconds)
{
    const double p = percent / 100.0;
    if (p <= 0.0 || elapsedMilliseconds <= 0)
        return "";
    const auto r = int64_t((1.0 - p) / (p / double(elapsedMilliseconds)) / 1000.0);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", int32_t(r / 60), int32_t(r % 60));
    return text;
}

void PAudioCDGrabbingDialog::fillDrives()
{
    drives_->removeAll();
    for (int32_t i = 0; i < grabber_->getDriveCount(); ++i) {
        CmStr name;
        // A drive without a name still gets an entry, because the menu's value is used as the
        // drive index and a gap would shift the drives after it.
        drives_->appendString(grabber_->getDriveName(i, name) ? name.text() : "???");
    }
    // A negative index, when no drive is chosen yet, becomes the first entry.
    drives_->setValue(std::max(grabber_->getDrive(), 0));
}

void PAudioCDGrabbingDialog::driveChanged()
{
    // A run goes on reading from the drive it began with, so a change in the menu is ignored until
    // it is over.
    if (busy_)
        return;
    const int32_t before = grabber_->getDrive();
    if (grabber_->selectDrive(int32_t(drives_->getValue()))) {
        // With an equal number of rows setRowCount() would have nothing to change, so a new
        // drive's tracks are redrawn here. If the drive is the same too, the user's check marks
        // are kept.
        if (grabber_->getTrackCount() == trackList_->getRowCount()) {
            if (before != grabber_->getDrive()) {
                trackList_->redraw();
                trackList_->deselectAll();
            }
        } else {
            trackList_->setRowCount(grabber_->getTrackCount());
            trackList_->deselectAll();
        }
    }
    fillSpeeds();
}

void PAudioCDGrabbingDialog::fillSpeeds()
{
    if (!speeds_)
        return;
    // The entries are made once, when the list is empty; later calls only choose the current one.
    // A rate of 0 stands for no fixed speed and is shown as "Fastest".
    if (speeds_->countStrings() == 0)
        for (int32_t i = 0; i < grabber_->getSpeedCount(); ++i) {
            const int32_t rate = grabber_->getSpeedRate(i);
            char text[64];
            std::string entry = rate > 0 ? std::string(formatByteCount(text, sizeof text, double(rate))) + "/sec"
                                         : std::string(tr("Fastest"));
            speeds_->appendString(entry.c_str());
        }
    speeds_->setValue(grabber_->getSpeed());
}

// Writes the check marks into the grabber, for the unchecked tracks as well, so that nothing of an
// earlier choice remains. Data tracks are passed as not selected. The result tells the caller
// whether there is anything to grab or play.
bool PAudioCDGrabbingDialog::copySelection()
{
    bool any = false;
    for (int32_t row = 0; row < grabber_->getTrackCount(); ++row) {
        const bool selected = trackList_->isRowSelected(row) && grabber_->isAudioTrack(row);
        grabber_->setTrackSelected(row, selected);
        any = any || selected;
    }
    return any;
}

void PAudioCDGrabbingDialog::updateDestination()
{
    if (!grabber_)
        return;
    // An empty field falls back to the standard stem, so the destination has a file name in every
    // case.
    const char* stem = fileName_->getText().isEmpty() ? tr("Track") : fileName_->getText().text();
    FNPath destination(stem, *folder_, kPathFile);
    grabber_->setDestination(destination);
}

// While a restart is under way, the end of the old run must not reset the controls:
// handleMessage() then just sets finishedSeen_, and idlePass() does nothing. Both are static, so
// the captureless function given to waitFor() can read finishedSeen_; they are shared by all
// dialogs of this class.
bool PAudioCDGrabbingDialog::restarting_ = false;
bool PAudioCDGrabbingDialog::finishedSeen_ = false;

PCDPlayBar* PAudioCDGrabbingDialog::getPlayBar() const { return playControls_ ? playControls_->getBar() : nullptr; }

void PAudioCDGrabbingDialog::showArea(UView* area)
{
    // An area already shown must not be added again, since that would retain it a second time.
    if (!area || area->getParent() == this)
        return;
    for (UView* other : {static_cast<UView*>(playControls_), progressArea_})
        if (other && other != area && other->getParent() == this) {
            // The area is marked for redrawing while it still has its place in the dialog, then
            // removed.
            other->invalidateAll();
            removeChild(other);
            other->release(); // the reference the frame held
        }
    // This reference is for the frame. The dialog's own one has to survive the later removal, when
    // the frame's is released.
    area->retain();
    addChild(area);
    area->invalidateAll();
}

// Sets all controls for one of three states: playing, grabbing or idle, where playing counts only
// together with busy. Repeating a state is harmless, which restart() relies on when it falls back
// to idle after a failed start.
void PAudioCDGrabbingDialog::setBusy(bool busy, bool playing)
{
    busy_ = busy;
    for (UControl* control : {okButton_, cancelButton_, folderButton_, fileNameField_})
        if (control)
            control->setEnabled(!busy);
    PCDPlayBar* bar = getPlayBar();
    UControl* play = playControls_ ? playControls_->getPlayButton() : nullptr;
    UControl* eject = playControls_ ? playControls_->getEjectButton() : nullptr;
    if (busy && playing) {
        if (eject)
            eject->setEnabled(false);
        // The track list stays enabled during playback, as choosing another track moves the
        // playback there. The bar is set up only if it was not playing yet.
        if (bar && !bar->isPlaying()) {
            bar->setPosition(-1.0f);
            bar->setPlaying(true);
        }
        if (play) {
            play->setEnabled(true);
            play->setName(tr("Stop"));
        }
        if (grabButton_)
            grabButton_->setEnabled(false);
        return;
    }
    if (busy) {
        // During a grab the tracks are fixed, so the list is locked, and the Grab button becomes
        // the way to stop.
        if (trackList_)
            trackList_->setEnabled(false);
        if (grabButton_) {
            grabButton_->setEnabled(true);
            grabButton_->setName(tr("Stop"));
        }
        if (play)
            play->setEnabled(false);
        if (progress_)
            progress_->setValue(0.0);
        if (progressBar_)
            progressBar_->setEnabled(true);
        showArea(progressArea_);
        return;
    }
    // Back to idle. The name and state of each button are set again whichever kind of run has
    // ended.
    if (playControls_)
        showArea(playControls_);
    if (progressBar_)
        progressBar_->setEnabled(false);
    if (grabButton_) {
        grabButton_->setName(tr("Grab"));
        grabButton_->setEnabled(true);
    }
    if (play) {
        play->setName(tr("Play"));
        play->setEnabled(true);
    }
    if (eject)
        eject->setEnabled(true);
    if (trackList_)
        trackList_->setEnabled(true);
    // Playback may have moved on to a later track than the one selected. The bar then returns to
    // the selected track, and -1 marks that no track is being played.
    if (bar && bar->isPlaying()) {
        bar->setPlaying(false);
        if (shownTrack_ != selectedTrack_)
            showTrack(selectedTrack_);
        shownTrack_ = -1;
    }
}

// Shows a track's length and grab range on the play bar. The range is given as fractions: 15000
// sectors with a start of 3000 and a length of 6000 become 0.2 to 0.6. A negative index clears the
// label and disables the bar.
void PAudioCDGrabbingDialog::showTrack(int32_t track)
{
    PCDPlayBar* bar = getPlayBar();
    if (!bar || !grabber_)
        return;
    ULabel* label = playControls_->getTrackLabel();
    if (track < 0) {
        bar->setEnabled(false);
        label->setName("");
        return;
    }
    bar->setEnabled(true);
    const int32_t length = grabber_->getTrackLength(track);
    const int32_t from = grabber_->getGrabStart(track);
    const int32_t to = from + grabber_->getGrabLength(track);
    // Guards the divisions below; a track without length gets a disabled bar with the full range.
    if (length > 0) {
        bar->setLength(float(length) / float(AudioCDGrabber::kSectorsPerSecond));
        bar->setRange(float(from) / float(length), float(to) / float(length));
    } else {
        bar->setEnabled(false);
        bar->setRange(0.0f, 1.0f);
    }
    // Must follow setRange(), because the position is put at the start of the new range.
    bar->setPosition(bar->getFrom());
    char text[16];
    std::snprintf(text, sizeof text, "%02d", track + 1);
    label->setName(text);
}

void PAudioCDGrabbingDialog::selectionChanged()
{
    PCDPlayBar* bar = getPlayBar();
    const bool barPlaying = bar && bar->isPlaying();
    // Changes during a grab are ignored. During playback they count, since the playing tracks
    // follow the selection.
    if (busy_ && !barPlaying)
        return;
    // The first selected audio track.
    int32_t selected = -1;
    for (int32_t row = 0; grabber_ && row < grabber_->getTrackCount() && selected < 0; ++row)
        if (trackList_->isRowSelected(row) && grabber_->isAudioTrack(row))
            selected = row;
    // The first selected track is the same, but others may have been checked or unchecked. While
    // playing, the grabber is told of them without a restart.
    if (selected == selectedTrack_) {
        if (barPlaying)
            copySelection();
        return;
    }
    selectedTrack_ = selected;
    showTrack(selected);
    if (barPlaying && selected != -1) {
        // Playback moves to the newly chosen track.
        bar->setPosition(-1.0f);
        if (FMessenger* messenger = FMessenger::getMessenger()) {
            // Withdraws what is still posted to the dialog, so that several quick changes lead to
            // one restart, at the track chosen last.
            messenger->cancelPosted(this, nullptr);
            auto* restart = new FMessage("Restart");
            restart->setInt("Replay All", 1);
            messenger->post(this, restart);
            messenger->skipNextDispatch();
        }
    }
}

void PAudioCDGrabbingDialog::playBarMoved()
{
    PCDPlayBar* bar = getPlayBar();
    if (!bar || selectedTrack_ < 0)
        return;
    const int32_t length = grabber_->getTrackLength(selectedTrack_);
    // The bar's fractions become whole sectors. With 15000 sectors and a range of 0.25 to 0.75,
    // the start is 3750 and the length 11250 - 3750 = 7500.
    const auto start = int32_t(float(length) * bar->getFrom());
    grabber_->setGrabStart(selectedTrack_, start);
    grabber_->setGrabLength(selectedTrack_, int32_t(float(length) * bar->getTo()) - start);
    // Tells restart() that the user set this track's range in the meantime, so that it does not
    // put the older one back.
    rangeTrack_ = selectedTrack_;
    trackList_->redrawRow(selectedTrack_);
}

// Waits without blocking the main thread: messages are handled between the checks, because the
// awaited end may itself be a message. Other handlers can therefore run inside this call, and
// restarting_ keeps them from disturbing a restart. False means the time ran out; a condition
// already true returns at once.
bool PAudioCDGrabbingDialog::waitFor(bool (*done)(void*), void* context, int32_t milliseconds)
{
    const int64_t until = nowMilliseconds() + milliseconds;
    UController* controller = UController::getController();
    while (!done(context)) {
        if (nowMilliseconds() > until)
            return false;
        if (controller)
            controller->processUpdates();
        else
            FMessenger::getMessenger()->dispatch();
    }
    return true;
}

// Starts playback anew from a message: at "Position", a fraction of the track; for a short stretch
// before or after it with "Play To" or "Play From"; or with the whole selection for "Replay All".
// The result is -1 when there is no bar or no track, otherwise 1, even if the start failed.
int32_t PAudioCDGrabbingDialog::restart(const FMessage& message)
{
    PCDPlayBar* bar = getPlayBar();
    if ((selectedTrack_ < 0 && shownTrack_ < 0) || !bar)
        return -1;
    const bool onePlayer = grabber_->hasFlag(AudioCDGrabber::kOnePlayer);
    FMessenger* messenger = FMessenger::getMessenger();
    // This player ends by itself later, so the work is done in two passes. The first stops it and
    // posts a copy of the message; the second finds it no longer playing and goes on below.
    if (!onePlayer && grabber_->hasFlag(AudioCDGrabber::kPlaying) && messenger) {
        // The player stops first; the copy comes back once it did.
        restarting_ = true;
        grabber_->stop();
        messenger->post(this, new FMessage(message));
        messenger->skipNextDispatch();
        return 1;
    }
    restarting_ = true;
    const bool replayAll = message.getInt("Replay All") != 0;
    // True once the grabber's track selection is right as it stands, so that chooseTracks() need
    // not drop the earlier tracks.
    bool noted = false;
    if (replayAll && bar->isPlaying()) {
        copySelection();
        noted = true;
    }
    if (!bar->isPlaying()) {
        // Nothing was playing, so the start is at the selected track. That is the first one
        // checked, hence no earlier track has to be taken off.
        if (shownTrack_ < 0) {
            shownTrack_ = selectedTrack_;
            copySelection();
            noted = true;
        }
        setBusy(true, true);
    }
    const int32_t track = shownTrack_;
    const int32_t length = grabber_->getTrackLength(track);
    // The grabber plays the track's grab range, so the range is replaced for this start and the
    // user's own is kept here to be put back afterwards.
    const int32_t keptStart = grabber_->getGrabStart(track);
    const int32_t keptLength = grabber_->getGrabLength(track);
    const auto p = int32_t(float(length) * message.getFloat("Position"));
    // Without a further instruction the track plays from the position to its end: with 15000
    // sectors and a position of 0.5, from 7500 to 15000.
    int32_t start = p, end = length;
    // A short stretch is to play alone, without the tracks checked after it. chooseTracks() then
    // selects the one track again.
    const auto deselectAll = [&] {
        for (int32_t i = 0; i < grabber_->getTrackCount(); ++i)
            grabber_->setTrackSelected(i, false);
        noted = true;
    };
    if (message.getInt("Play To") != 0) {
        end = p;
        // Near the beginning of the track the stretch gets shorter instead of starting before
        // sector 0.
        start = std::max(p - kPlayAroundSectors, 0);
        deselectAll();
    } else if (message.getInt("Play From") != 0) {
        end = p + kPlayAroundSectors;
        deselectAll();
    }
    if (!replayAll) {
        grabber_->setGrabStart(track, start);
        grabber_->setGrabLength(track, end - start);
    }
    // Playing on from a position keeps the later tracks but drops the earlier ones. With 1, 3 and
    // 5 selected and track 3 current, 3 and 5 remain.
    const auto chooseTracks = [&] {
        if (!noted)
            for (int32_t i = 0; i < track; ++i)
                grabber_->setTrackSelected(i, false);
        if (!replayAll)
            grabber_->setTrackSelected(track, true);
    };
    bool started = false;
    // Held by a pointer so that the cursor can be reset before the function ends.
    auto watch = std::make_unique<BusyCursor>();
    if (!onePlayer) {
        chooseTracks();
        watch.reset();
        // The old run is over, so from here on a "Grabbing Finished" belongs to the new one and
        // must reach the controls. It is cleared before the start because the new run may end
        // quickly.
        restarting_ = false;
        rangeTrack_ = -1;
        started = grabber_->startPlaying();
        // Puts the user's range back, unless playBarMoved() has set a newer one for this track
        // since rangeTrack_ was cleared above.
        if (rangeTrack_ != track) {
            grabber_->setGrabStart(track, keptStart);
            grabber_->setGrabLength(track, keptLength);
        }
    } else {
        if (grabber_->hasFlag(AudioCDGrabber::kPlaying)) {
            // Cleared before stop(), so that the wait sees the end of this run and not an earlier
            // one. If the time runs out, the restart goes on all the same.
            finishedSeen_ = false;
            grabber_->stop();
            waitFor([](void*) { return finishedSeen_; }, nullptr, kStopWaitMs);
        }
        chooseTracks();
        finishedSeen_ = false;
        // Running, or already through a short range.
        started = grabber_->startPlaying() && waitFor(
                                                  [](void* g) {
                                                      // Not busy counts as well as playing: a very short
                                                      // range may be over before the flag is seen, and the
                                                      // wait would otherwise last its full time.
                                                      auto* grabber = static_cast<AudioCDGrabber*>(g);
                                                      return grabber->hasFlag(AudioCDGrabber::kPlaying) ||
                                                             !grabber->isBusy();
                                                  },
                                                  grabber_, kStartWaitMs);
        watch.reset();
        // The range may be put back only after the wait, when the player has begun with the
        // temporary one.
        grabber_->setGrabStart(track, keptStart);
        grabber_->setGrabLength(track, keptLength);
        restarting_ = false;
        // A range played through while this waited: its end came and was held back.
        if (finishedSeen_ && !grabber_->isBusy())
            started = false;
    }
    if (!started)
        setBusy(false, false);
    return 1;
}

// Called again and again while the program is idle. Without a run it compares the drives and
// tracks with what is shown; during playback it moves the bar. A grab needs nothing here, as its
// progress comes through the listener.
void PAudioCDGrabbingDialog::idlePass()
{
    if (restarting_ || !grabber_)
        return;
    PCDPlayBar* bar = getPlayBar();
    if (!busy_) {
        // A drive or a disc that came or went while the dialog is open.
        if (grabber_->getDriveCount() != drives_->countStrings()) {
            // The menu is filled first, because driveChanged() takes the drive from its value.
            fillDrives();
            driveChanged();
        }
        if (grabber_->getTrackCount() != trackList_->getRowCount()) {
            trackList_->setRowCount(grabber_->getTrackCount());
            trackList_->deselectAll();
        }
        return;
    }
    if (!bar || !bar->isPlaying())
        return;
    int32_t track = grabber_->getCurrentTrack();
    // Until the player reports a track, the selected one is assumed.
    if (track < 0)
        track = selectedTrack_;
    // While the user drags the bar it must not jump to another track under the mouse.
    if (track < 0 || (bar->isTracking() && track != shownTrack_))
        return;
    const int32_t length = grabber_->getTrackLength(track);
    if (length > 0)
        bar->setPosition(float(grabber_->getPlayPosition()) / float(length));
    if (track != shownTrack_) {
        shownTrack_ = track;
        showTrack(track);
    }
}

void PAudioCDGrabbingDialog::showFolder()
{
    CmStr full;
    folder_->getFullPath(full);
    folderLabel_->setName(full.text());
}

void PAudioCDGrabbingDialog::chooseFolder()
{
    // The chooser opens one level up, so that the present folder is seen among its neighbours. The
    // step is taken on a copy, which leaves folder_ as it is if nothing is chosen.
    FNPath parent(*folder_);
    parent.ascend();
    if (FPath* chosen = FNFileSystem::getNativeFileSystem().chooseFolder(tr("Select Destination Folder"), &parent)) {
        static_cast<FPath&>(*folder_) = *chosen;
        // The assignment took over the chosen path as it came; updateDestination() needs a folder
        // to build the file path in.
        folder_->setKind(kPathFolder);
        chosen->release();
        showFolder();
        updateDestination();
    }
}

void PAudioCDGrabbingDialog::renameTrack(int32_t row, const char* name)
{
    // Checked again here, since the disc may have changed between the opening of the editor and
    // its end.
    if (!grabber_ || row < 0 || row >= grabber_->getTrackCount())
        return;
    grabber_->setTrackName(row, name);
    trackList_->redrawRow(row);
}

// Receives every change the dialog listens to. The list and the play bar are known by their
// address, the values by their tag; what is not the dialog's own goes to the base class.
void PAudioCDGrabbingDialog::update(CmObject* sender, int32_t hint)
{
    if (sender == trackList_) {
        selectionChanged();
        return;
    }
    if (sender && sender == getPlayBar()) {
        playBarMoved();
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value || !grabber_)
        return UModalDialog::update(sender, hint);
    switch (value->getTag()) {
    case kDrives:
        driveChanged();
        break;
    case kSpeeds:
        if (!busy_ && speeds_) {
            grabber_->setSpeed(int32_t(speeds_->getValue()));
            // Shows the speed the grabber really uses, should it differ from the one asked for.
            speeds_->setValue(grabber_->getSpeed());
        }
        break;
    case kGrab:
        // Only the press counts; when the button's value returns to 0 nothing is to happen, or one
        // click would start and stop the run.
        if (value->getValue() == 0)
            break;
        if (grabber_->isBusy()) {
            grabber_->stop();
        } else if (copySelection()) {
            updateDestination();
            // A grabber that starts at once is called here, and the controls change only if it did
            // start. Otherwise the start is posted and happens in handleMessage(), after this
            // click has been dealt with.
            if (grabber_->hasFlag(AudioCDGrabber::kStartsAtOnce)) {
                if (grabber_->startGrabbing())
                    setBusy(true, false);
            } else {
                post("Start Copy");
            }
        }
        break;
    case kPlay:
        if (value->getValue() == 0 || !playControls_)
            break;
        if (grabber_->hasFlag(AudioCDGrabber::kOnePlayer)) {
            // With this kind of player the controls go back to idle right after stop(). In the
            // other branch below they wait for "Grabbing Finished".
            if (busy_) {
                {
                    BusyCursor watch;
                    grabber_->stop();
                }
                setBusy(false, false);
            } else if (copySelection() && selectedTrack_ >= 0 && grabber_->startPlaying()) {
                shownTrack_ = selectedTrack_;
                setBusy(true, true);
            }
        } else if (busy_) {
            grabber_->stop();
        } else if (copySelection() && selectedTrack_ >= 0) {
            post("Start Play");
        }
        break;
    case kChangeFolder:
        if (value->getValue() != 0 && !busy_)
            chooseFolder();
        break;
    case kFileName:
        updateDestination();
        trackList_->redraw();
        break;
    case kTrackName:
        // A value from an earlier edit is ignored, since editedRow_ belongs to the latest one.
        if (value == editedName_)
            renameTrack(editedRow_, editedName_->getText().text());
        break;
    case kOkTag:
        if (value->getValue() != 0 && !grabber_->isBusy()) {
            cancelled_ = false;
            close();
        }
        break;
    case kCancelTag:
        // Cancel also undoes the import: the files grabbed so far are deleted. It waits for the
        // end of a run, so no file is still being written.
        if (value->getValue() != 0 && !grabber_->isBusy()) {
            cancelled_ = true;
            close();
            std::vector<std::string> files;
            {
                // The list is emptied in one step under the lock, and the files are deleted after
                // it is released, so the slow work holds up nobody.
                std::lock_guard hold(lock_);
                files.swap(grabbed_);
            }
            for (const std::string& file : files) {
                FNPath path(file.c_str(), kPathFile);
                FNFileSystem::getNativeFileSystem().removeFile(&path);
            }
            grabbedList_->setRowCount(0);
        }
        break;
    default:
        UModalDialog::update(sender, hint);
        break;
    }
}

bool PAudioCDGrabbingDialog::handleMessage(FMessage* message)
{
    if (message->isID(FIdleReceivers::kIdleMessage)) {
        idlePass();
        return true;
    }
    if (message->is("Grabbing Finished")) {
        // The end of the run that a restart is replacing. It is noted for waitFor() and goes no
        // further, so the buttons do not change back in between.
        if (restarting_) {
            finishedSeen_ = true;
            return true;
        }
        PCDPlayBar* bar = getPlayBar();
        // While the user is dragging the bar the playing state is kept, so the bar is not reset in
        // the middle of the movement.
        if (bar && bar->isTracking()) {
            bar->setPosition(-1.0f);
            return true;
        }
        fileLabel_->setName("");
        timeLabel_->setName("");
        setBusy(false, false);
        return true;
    }
    if (message->is("Restart"))
        return restart(*message) > 0;
    if (message->is("Start Play")) {
        // The controls are switched before the start, so an end reported early finds them busy. If
        // the start is refused they are switched back.
        setBusy(true, true);
        if (!grabber_->startPlaying())
            setBusy(false, false);
        return true;
    }
    if (message->is("File Grabbed")) {
        timeLabel_->setName("");
        // Forgets the start time, so the next file's estimate does not count the time of this one.
        startedAt_ = -1;
        size_t count = 0;
        {
            std::lock_guard hold(lock_);
            count = grabbed_.size();
        }
        // Outside the lock: the list draws its rows, which ask for the files.
        grabbedList_->setRowCount(int32_t(count));
        grabbedList_->redraw();
        return true;
    }
    if (message->is("File Started")) {
        // The time left is counted per file, from the moment this message is handled.
        startedAt_ = nowMilliseconds();
        progress_->setValue(0.0);
        timeLabel_->setName("");
        if (auto* path = dynamic_cast<FNPath*>(message->getObject("path"))) {
            CmStr full;
            path->getFullPath(full);
            fileLabel_->setName(full.text());
        }
        trackList_->redraw();
        return true;
    }
    if (message->is("Start Copy")) {
        setBusy(true, false);
        if (!grabber_->startGrabbing())
            setBusy(false, false);
        return true;
    }
    return UModalDialog::handleMessage(message);
}

// Called from the grabber's side, so it touches no control and sends the path along in a message.
// Without a messenger nobody takes the message over, and it is released here.
void PAudioCDGrabbingDialog::noteFileStarted(const std::string& path)
{
    auto* message = new FMessage("File Started");
    message->setObject("path", new FNPath(path.c_str(), kPathFile), 1);
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->post(this, message);
    else
        message->release();
}

void PAudioCDGrabbingDialog::noteFileGrabbed(const std::string& path)
{
    {
        std::lock_guard hold(lock_);
        // Added before the message is posted, so the count read by the handler includes this file.
        grabbed_.push_back(path);
    }
    post("File Grabbed");
}

void PAudioCDGrabbingDialog::noteFinished() { post("Grabbing Finished"); }

void PAudioCDGrabbingDialog::noteProgress(double percent)
{
    // On the main thread: the grabber hands its posted progress on.
    progress_->setValue(percent);
    // The first progress after a finished file just starts the clock; an estimate needs a stretch
    // of time and follows with the next one.
    if (startedAt_ < 0) {
        startedAt_ = nowMilliseconds();
        return;
    }
    timeLabel_->setName(remainingText(percent, nowMilliseconds() - startedAt_).c_str());
}

void PAudioCDGrabbingDialog::post(const char* name)
{
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->post(this, new FMessage(name));
}

// Runs the dialog and returns the native paths of the grabbed files. The list is empty after a
// cancel or when nothing was grabbed. It is copied before the dialog is released.
std::vector<std::string> runAudioCDImport(const FPath* folder)
{
    auto* dialog = new PAudioCDGrabbingDialog(folder);
    dialog->runModal();
    std::vector<std::string> files = dialog->isCancelled() ? std::vector<std::string>{} : dialog->getGrabbedFiles();
    dialog->release();
    return files;
}

// Grabs into the pool's audio folder and imports the result as audio clips. False means that no
// file came back or that the import failed.
bool importAudioCD(PPool& pool, std::vector<PMediaDescriptor*>* added)
{
    FReleasedPtr<FNPath> folder(pool.makeAudioFolderPath());
    const std::vector<std::string> files = runAudioCDImport(folder.get());
    if (files.empty())
        return false;
    std::vector<CmObject*> paths;
    for (const std::string& file : files)
        paths.push_back(new FNPath(file.c_str(), kPathFile));
    // The new files are the program's own: added as they are.
    const bool imported = pool.importMedia(paths, true, added, "PAudioClip");
    // The paths made above belong to this function, so its references are given back once the
    // import has returned, whatever the result.
    for (CmObject* path : paths)
        path->release();
    return imported;
}

// Enters the dialog and its two list classes, each under the class record of its base.
void registerAudioCDDialogClasses()
{
    registerClass<PAudioCDGrabbingDialog>(UModalDialog::classRecord(), nullptr);
    registerClass<PCDTrackListDef>(UMatrixDef::classRecord(), nullptr);
    registerClass<PCDGrabbedFilesDef>(UMatrixDef::classRecord(), nullptr);
}

} // namespace lumetra
