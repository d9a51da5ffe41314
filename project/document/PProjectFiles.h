#pragma once
// Creating, opening and saving project files, the periodic auto save into backup files
// and the opening of other files as projects: the application's project operations,
// without any window. One global instance; the application forwards to it.
//
// A project file is a big-endian RIFF container of form 'SORV' with the roots
// "Arrangement1" (the document), "Devices" (the device setup, when there is one),
// "WindowLayouts" (when captured or kept from the file read) and "Version". Every write
// is crash-safe: a failure or a crash leaves the old file as it was.

#include "persistence/files/FFileType.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumetra {

class FNPath;
class FStream;
class PArrangement;

// What the project operations ask of the layers above; headless, none is installed and
// every question gets the safe answer.
class PProjectFilesHooks {
public:
    virtual ~PProjectFilesHooks() = default;
    // The template panel: nullopt when cancelled, an empty path for an empty project.
    virtual std::optional<std::string> chooseTemplate() { return std::nullopt; }
    // Bring the document's project window to the front.
    virtual void bringToFront(PArrangement* document) { (void)document; }
    // Show the newly created project window.
    virtual void showWindow(PArrangement* document, CmObject* window)
    {
        (void)document;
        (void)window;
    }
    // Auto save was switched off: the timer stops.
    virtual void stopAutoSaveTimer() {}
};

// How the last openProject ended, for callers that act on it (the command line's exit
// codes) instead of reading alert texts, which a translation changes.
enum class PProjectOpenStatus : int32_t {
    opened,        // also: the document already open for the path
    cancelled,     // the file chooser was cancelled
    unreadable,    // the file could not be opened or read
    invalid,       // not a project, or a damaged one
    tooNew,        // written by a newer version
    folderRefused, // the project's folder question was answered No or Cancel
};

struct PProjectOpenOutcome {
    PProjectOpenStatus status = PProjectOpenStatus::cancelled;
    std::string reason; // the alert's text (the application's encoding); empty when opened
};

class PProjectFiles {
public:
    static constexpr int32_t kForm = int32_t(0x534F5256); // 'SORV'
    static constexpr uint32_t kSaveBufferSize = 1048576;
    static constexpr uint32_t kOpenBufferSize = 65536;
    static constexpr int64_t kProgressThreshold = 409600;
    static constexpr int32_t kAutoSaveMessage = 1000;

    static PProjectFiles& instance();
    // Tests: settings, clock, hooks and the auto-save state back to their start.
    static void resetForTesting();

    static const FFileType& getDocumentFileType();
    static void getDocumentFileTypes(bool withSibling, std::vector<FFileType>& types);
    static const FFileType& getBackupFileType();
    // Whether both files have modification times and the first one's is the later.
    static bool isModifiedLater(const std::string& native, const std::string& than);

    PArrangement* newProject(bool noTemplateDialog);
    // The opened document (the caller does not own it: the application's list does), or
    // the one already open for that path, or none.
    PArrangement* openProject(FNPath* path, bool skipAlreadyOpen);
    const PProjectOpenOutcome& lastOpenOutcome() const { return lastOpen_; }
    bool saveProject(PArrangement* document, FNPath* path);
    // Project types only: no import filters exist yet, so other files fail.
    bool openFile(FNPath* path);
    bool canOpenFile(FNPath* path);

    // The timer message; true when handled.
    bool handleAutoSave();
    void setAutoSave(bool on, int64_t intervalMilliseconds);
    bool isAutoSaving() const { return autoSaving_; }
    // The clock auto save reads (milliseconds); tests drive it.
    void setClock(std::function<int64_t()> clock);

    void setHooks(PProjectFilesHooks* hooks) { hooks_ = hooks; }

    // Tests: every stream a save writes through is first handed to this wrapper, which
    // answers the stream to write to (one reference for the caller).
    void setWriteWrapperForTesting(std::function<FStream*(FStream*)> wrapper) { writeWrapper_ = std::move(wrapper); }
    // Tests: handed the written temporary file's path once it is closed, before it is
    // checked, to damage it as a disk might.
    void setWrittenFileHookForTesting(std::function<void(const std::string&)> hook) { writtenHook_ = std::move(hook); }
    // A written project file of at most this many bytes is also read back whole before it
    // replaces the old one; a larger one only has its structure checked.
    static constexpr int64_t kWholeReadBackLimit = 1 << 20;
    // Tests: another limit (the default again with kWholeReadBackLimit).
    void setWholeReadBackLimitForTesting(int64_t bytes) { wholeReadBackLimit_ = bytes; }

    // Reads a project container from an open stream: the document or none, with
    // tooNew set when the version root refused it and versionText its version; failure,
    // when given, says which stored record failed and why.
    static PArrangement* readContainer(FStream& stream, bool& tooNew, std::string& versionText,
                                       bool checkVersion = true, std::string* failure = nullptr);

    // Writes the container of the document (big-endian) into a stream that seeks both
    // ways; false when any root could not be written, or when the arrangement holds a
    // record of a class its reader refuses (why, when given, says so). With a log, what
    // went where is recorded for FRiffFile::checkWritten.
    static bool writeContainer(FStream& stream, PArrangement* document, struct FRiffWriteLog* log = nullptr,
                               std::string* why = nullptr);

private:
    PProjectFiles() = default;
    bool writeProjectFile(PArrangement* document, const std::string& target, bool createOnly,
                          struct FSafeSaveResult& result);
    PProjectFilesHooks& hooks();
    // Makes and shows the project window, in the place the project's layout stored, and
    // the layout's other windows.
    void openProjectWindow(PArrangement* document);

    bool autoOn_ = true;
    int64_t autoInterval_ = 600000;
    int64_t lastAutoSave_ = 0;
    bool autoSaving_ = false;
    std::function<int64_t()> clock_;
    PProjectFilesHooks* hooks_ = nullptr;
    std::function<FStream*(FStream*)> writeWrapper_;
    std::function<void(const std::string&)> writtenHook_;
    int64_t wholeReadBackLimit_ = kWholeReadBackLimit;
    PProjectOpenOutcome lastOpen_;
};

} // namespace lumetra
