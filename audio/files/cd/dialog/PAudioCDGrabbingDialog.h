#pragma once
// "Import from Audio CD": the tracks of the disc in the chosen drive, the drive and the read
// speed, the tracks to grab and their names, the folder and the file-name stem of the files,
// a progress area while the grab runs and the list of the files grabbed. OK keeps the files
// for its opener to import; Cancel removes every file grabbed while the dialog was open.
//
// The grabber's worker tells the dialog about files through messages posted to it, so that
// the controls change on the main thread only.
#include "foundation/text/CmStr.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UMatrixDef.h"

#include <mutex>
#include <string>
#include <vector>

namespace lumetra {

class AudioCDGrabber;
class FNPath;
class PCDPlayBar;
class PCDPlayControls;
class FPath;
class PMediaDescriptor;
class PPool;
class UControl;
class UValue;
class UIntValue;
class UMatrixView;
class UProgressBar;
class UStringListValue;
class UStringValue;
class ULabel;

class PAudioCDGrabbingDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(PAudioCDGrabbingDialog, UModalDialog)
public:
    static constexpr int32_t kWidth = 510;
    static constexpr int32_t kHeight = 570;
    static constexpr uint32_t kStyle = 0x2000;
    enum Tag : int32_t {
        kDrives = 5000,
        kSpeeds = 5001,
        kGrab = 5002,
        kPlay = 5003,
        kChangeFolder = 5004,
        kFileName = 5005,
        kTrackName = 1001,
    };
    enum Column : int32_t { kGrabColumn, kTrackColumn, kLengthColumn, kSizeColumn, kStartColumn, kEndColumn };

    PAudioCDGrabbingDialog() : PAudioCDGrabbingDialog(nullptr) {}
    // The files go to the folder (copied); without one to the program's support folder.
    explicit PAudioCDGrabbingDialog(const FPath* folder);
    // Saves the grabber's settings and detaches from it.
    ~PAudioCDGrabbingDialog() override;

    // Whether there is a grabber to import with.
    static bool isAvailable();

    // Refused while the grabber is busy.
    bool canClose() override;
    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;

    bool isCancelled() const { return cancelled_; }
    // The native paths of the files grabbed while the dialog was open, in order.
    std::vector<std::string> getGrabbedFiles();
    // One of them; empty past the end.
    std::string getGrabbedFile(int32_t index);
    FNPath* getDestinationFolder() const { return folder_; }
    AudioCDGrabber* getGrabber() const { return grabber_; }

    UMatrixView* getTrackList() const { return trackList_; }
    UMatrixView* getGrabbedList() const { return grabbedList_; }
    UStringListValue* getDrives() const { return drives_; }
    UStringListValue* getSpeeds() const { return speeds_; }
    UStringValue* getFileName() const { return fileName_; }
    UControl* getGrabButton() const { return grabButton_; }
    UControl* getOkButton() const { return okButton_; }
    UControl* getCancelButton() const { return cancelButton_; }
    UControl* getChangeFolderButton() const { return folderButton_; }
    ULabel* getFolderLabel() const { return folderLabel_; }
    UValue* getProgress() const { return progress_; }
    std::string getFileLabel() const;
    std::string getTimeLabel() const;
    bool isBusy() const { return busy_; }
    int32_t getSelectedTrack() const { return selectedTrack_; }
    // The preview area, when the grabber can play, and the progress area; one of them is
    // in the dialog at a time.
    PCDPlayControls* getPlayControls() const { return playControls_; }
    UView* getProgressArea() const { return progressArea_; }
    PCDPlayBar* getPlayBar() const;
    // The track the play bar shows, and the one whose range the bar last set (-1 none).
    int32_t getShownTrack() const { return shownTrack_; }
    int32_t getRangeTrack() const { return rangeTrack_; }
    // Two seconds: what "Play To" and "Play From" play around a marker.
    static constexpr int32_t kPlayAroundSectors = 150;
    static constexpr int32_t kStopWaitMs = 5000;
    static constexpr int32_t kStartWaitMs = 10000;

    // The cells' texts as the list draws them.
    std::string cellText(int32_t column, int32_t row);
    // The remaining time "%d:%02d" after `elapsed` milliseconds at `percent`; empty while
    // either is 0.
    static std::string remainingText(double percent, int64_t elapsedMilliseconds);

    // From the grabber's listener (any thread).
    void noteFileStarted(const std::string& path);
    void noteFileGrabbed(const std::string& path);
    void noteFinished();
    void noteProgress(double percent);

    void renameTrack(int32_t row, const char* name);

private:
    void fillDrives();
    void driveChanged();
    void fillSpeeds();
    bool copySelection();
    void updateDestination();
    // Idle, busy grabbing or busy playing.
    void setBusy(bool busy, bool playing);
    // The area in the dialog's frame, the other one out of it.
    void showArea(UView* area);
    void showTrack(int32_t track);
    // "Restart": playback again from a position of the shown track; -1 when refused.
    int32_t restart(const FMessage& message);
    void idlePass();
    // Passes updates until the test holds or the time is up; false then.
    static bool waitFor(bool (*done)(void*), void* context, int32_t milliseconds);
    void selectionChanged();
    void playBarMoved();
    void chooseFolder();
    void showFolder();
    void post(const char* name);

    AudioCDGrabber* grabber_ = nullptr;
    bool cancelled_ = true;
    bool busy_ = false;
    FNPath* folder_ = nullptr;
    UMatrixView* trackList_ = nullptr;
    UMatrixView* grabbedList_ = nullptr;
    UStringListValue* drives_ = nullptr;
    UStringListValue* speeds_ = nullptr;
    UStringValue* fileName_ = nullptr;
    ULabel* fileLabel_ = nullptr;
    ULabel* timeLabel_ = nullptr;
    ULabel* folderLabel_ = nullptr;
    UValue* progress_ = nullptr;
    UProgressBar* progressBar_ = nullptr;
    UControl* grabButton_ = nullptr;
    UControl* okButton_ = nullptr;
    UControl* cancelButton_ = nullptr;
    UControl* folderButton_ = nullptr;
    UStringValue* editedName_ = nullptr;
    int32_t editedRow_ = -1;
    int32_t selectedTrack_ = -1;
    int64_t startedAt_ = -1;
    PCDPlayControls* playControls_ = nullptr; // one reference of ours
    UView* progressArea_ = nullptr;           // one reference of ours
    UControl* fileNameField_ = nullptr;
    int32_t shownTrack_ = -1;
    int32_t rangeTrack_ = -1;
    bool idleReceiver_ = false;
    // Shared by every dialog (one is open at a time): a restart runs, and the end of the run
    // it stopped came meanwhile.
    static bool restarting_;
    static bool finishedSeen_;
    std::mutex lock_;
    std::vector<std::string> grabbed_;

    friend class PCDTrackListDef;
};

// The track list's rows.
class PCDTrackListDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(PCDTrackListDef, UMatrixDef)
public:
    PCDTrackListDef() = default;
    explicit PCDTrackListDef(PAudioCDGrabbingDialog* dialog) : dialog_(dialog) {}
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    // A click in the Grab column selects or deselects the track; in the Track column it opens
    // the track's name in place.
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    const char* getRowText(int32_t row) override;

private:
    PAudioCDGrabbingDialog* dialog_ = nullptr; // the owner
    std::string rowText_;
};

// The grabbed files' full paths.
class PCDGrabbedFilesDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(PCDGrabbedFilesDef, UMatrixDef)
public:
    PCDGrabbedFilesDef() = default;
    explicit PCDGrabbedFilesDef(PAudioCDGrabbingDialog* dialog) : dialog_(dialog) {}
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;

private:
    PAudioCDGrabbingDialog* dialog_ = nullptr;
};

// Runs the dialog modally with the files going to the folder; the native paths of the files
// grabbed when it closed with OK, else none (Cancel removed them).
std::vector<std::string> runAudioCDImport(const FPath* folder);

// "Import from Audio CD" for the pool: the dialog over the pool's audio folder, then the
// grabbed files as the pool's clips (appended to added). False when nothing was imported.
bool importAudioCD(PPool& pool, std::vector<PMediaDescriptor*>* added);

void registerAudioCDDialogClasses();

} // namespace lumetra
