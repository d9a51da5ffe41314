#pragma once
// "Save Project to New Folder": the open project, with every media file it needs, copied
// into a new empty folder, where it lives from then on. Audio files can be cut down to
// what is used (minimize), edited clips written out with their edits (freeze), and media
// that nothing uses left behind (remove unused). The old folder is never touched; a
// cancel or a failure deletes every copy made and leaves the project as it was.

#include <cstdint>
#include <string>

#include "foundation/text/CmStr.h"
#include "ui/skin/UDialogController.h"

namespace lumetra {

class FNPath;
class PArrangement;
class UStringValue;

// The options dialog ("Save to Folder Options" in the skin) over its four values.
class PSaveToFolderOptionsController : public UDialogController {
    LUMETRA_DECLARE_CLASS(PSaveToFolderOptionsController, UDialogController)
public:
    static constexpr const char* kSection = "Save to Folder Options";
    static constexpr const char* kTemplate = "Save to Folder Options";

    // The three switches from the settings (a missing key is off), an empty name.
    PSaveToFolderOptionsController();
    // Confirmed: the switches go back to the settings as 0 or 1.
    ~PSaveToFolderOptionsController() override;

    // "minimize", "freeze", "removeUnused", "name"; none for any other name.
    UValue* findValue(const char* name, uint32_t selector) override;
    // False for "nameNeeded", true otherwise.
    bool testCondition(const char* name) override;
    bool checkCondition(const char* name) { return testCondition(name); }
    // OK (1) with a name confirms and closes, Cancel (-1) closes; other tags nothing.
    void update(CmObject* sender, int32_t hint) override;

    bool isCancelled() const { return cancelled_; }
    bool getMinimize() const;
    bool getFreeze() const;
    bool getRemoveUnused() const;
    void getName(CmStr& name) const;
    void setName(const char* name);

private:
    UValue* minimizeValue_;
    UValue* freezeValue_;
    UValue* removeUnusedValue_;
    UStringValue* nameValue_;
    bool cancelled_ = true;
};

struct PSaveToFolderOptions {
    bool minimize = false;
    bool freeze = false;
    bool removeUnused = false;
    CmStr name;
};

// Steps from the survey on, over a chosen empty folder and the options.
class PSaveToFolder {
public:
    static constexpr uint64_t kSpaceReserve = 0x80000;

    explicit PSaveToFolder(PArrangement* document) : document_(document) {}
    // True when the project lives in the folder now; false (the project unchanged, nothing
    // left in the folder) when a check failed, the user cancelled or a copy failed.
    bool run(FNPath* folder, const PSaveToFolderOptions& options);

    // What the survey found (the last run), for the caller's report.
    uint64_t getSurveyedBytes() const { return bytes_; }
    int32_t getStepCount() const { return steps_; }

    // The target of a source under the rule: the same place below the folder when the
    // source lies inside the project folder (after "." and ".." are resolved), else
    // "Audio" for audio files (always for written audio) or the folder itself; made
    // unique there. Empty when no target inside the folder can be made.
    static std::string makeTarget(const std::string& source, const std::string& projectFolder,
                                  const std::string& folder, bool writtenAudio, bool isAudio);

    // Tests: copy number k (from 0) fails; -1 none.
    static void setFailingCopyForTesting(int32_t k);
    // Tests: the free space the volume reports; negative: the file system's answer.
    static void setFreeSpaceForTesting(int64_t bytes);

private:
    PArrangement* document_;
    uint64_t bytes_ = 0;
    int32_t steps_ = 0;
};

// The command: choose an empty folder, ask for the options, then PSaveToFolder::run.
bool saveProjectToNewFolder(PArrangement* document);

// Tests: runs the options dialog in place of the skin's window (null: the window).
using SaveToFolderOptionsRunner = bool (*)(PSaveToFolderOptionsController& controller);
void setSaveToFolderOptionsRunner(SaveToFolderOptionsRunner runner);

void registerSaveToFolderClasses();

} // namespace lumetra
