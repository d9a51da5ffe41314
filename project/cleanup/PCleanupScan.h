#pragma once
// PCleanupScan: finds the files in project folders that no project uses any
// more (audio left behind by edits, stale fade files, waveform images of audio
// that is gone, pool files that cannot be read) and removes the ones the user
// picks. It runs on the caller's thread in steps; between files it calls the
// step hook, through which a dialog stays responsive and a cancel arrives.
//
// Nothing a readable project or pool uses is ever listed. A folder is searched
// for unreferenced audio only when a project or pool that names it as its
// working folder was read completely (every media item found); a folder that
// holds a project or pool file that could not be read is never searched, since
// that file may use what lies there. Scanned files are untrusted: projects and
// pools are read through their class allow-lists with plug-in loading switched
// off, the walk never follows a symbolic link and never leaves the device of
// the folder it starts in.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace lumetra {

class PAudioClip;
class PPool;

struct PCleanupResult {
    std::string path; // native, absolute
    int64_t size = 0;
};

class PCleanupScan {
public:
    // What the scan tells its owner; each may be left empty.
    struct Listener {
        std::function<void(const std::string& text)> hint; // the step's text
        std::function<void(const std::string& path)> status; // the folder or file being read
        std::function<void()> step; // between files
    };

    // The texts the steps show.
    static constexpr const char* kStartHint = "Press 'Start' to scan for unreferenced files";
    static constexpr const char* kSearching = "Searching projects...";
    static constexpr const char* kMatchingImages = "Trying to match image files...";
    static constexpr const char* kReadingProjects = "Reading projects...";
    static constexpr const char* kScanningWorkFolders = "Scanning work directories...";
    static constexpr const char* kUnreferenced = "Unreferenced Files:";

    // An empty folder searches the user's home folder.
    explicit PCleanupScan(std::string searchFolder = {});

    // The folder searched (absolute, as given or the home folder).
    const std::string& getSearchFolder() const { return searchFolder_; }
    static std::string homeFolder();

    // Runs every step; false when cancelled (the results found so far are kept)
    // or when the search folder is missing. A cancel asked for before the run ends
    // it at once: a scan runs once.
    bool run(const Listener& listener = {});
    // Set from the step hook (or any thread) to end the scan at the next file.
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }

    const std::vector<PCleanupResult>& getResults() const { return results_; }
    // Every listed file of a size above 0.
    int64_t getTotalSize() const;
    // The work folders searched, in the order noted.
    const std::vector<std::string>& getWorkFolders() const { return workFolders_; }
    bool isReferenced(const std::string& path) const;

    // Moves the files at the indices to the user's trash, after a caution alert
    // with their count and size ("Cancel" changes nothing). A file the trash
    // cannot take (on another volume) is deleted for good only when a second
    // alert agrees. A file that went, or that no longer exists, leaves the
    // results. False when any selected file stays; the alert "The selection could
    // not be deleted!" (all stayed) or "Not all files could be deleted!" says so.
    // Read-only files are never made writable.
    struct DeleteOutcome {
        int32_t selected = 0;
        int32_t removed = 0;
        int32_t failed = 0;
        bool confirmed = false;
    };
    DeleteOutcome deleteFiles(std::vector<int32_t> indices);

    // The switch that keeps stored plug-in processes from loading their plug-ins
    // while projects and pools are read; the program installs it where such
    // processes exist.
    static void setPluginLoadingSwitch(void (*skipLoading)(bool skip));

    // The classification of the first step, by the file's extension
    // (case-insensitive).
    enum class Kind { other, project, pool, image, audio };
    Kind classify(const std::string& path);

private:
    struct Found {
        std::vector<std::string> projects, pools, images, audio;
    };
    bool walk(const std::string& from, const Listener& listener, bool searchStep, Found* found);
    bool stopped(const Listener& listener);
    void matchImages(const Found& found, const Listener& listener);
    void readPools(const Found& found, const Listener& listener);
    void readProjects(const Found& found, const Listener& listener);
    // Marks the files of every audio clip of the pool as used; whether every item was
    // found.
    bool markPoolMedia(PPool& pool);
    // Marks the files of the audio the clip's edit history keeps.
    void markHistoryMedia(const PAudioClip& clip);
    void noteWorkFolder(const std::string& folder);
    void markReferenced(const std::string& path);
    void addResult(const std::string& path, bool resolvedAlready = false);
    Kind classifyExtension(const std::string& extension, const std::string& path);
    bool isExcluded(const std::string& workFolder) const;

    std::string searchFolder_;
    std::atomic<bool> cancelled_{false};
    std::vector<PCleanupResult> results_;
    std::set<std::string> listed_;
    std::map<std::string, Kind> kinds_;
    std::set<std::string> referenced_;
    std::vector<std::string> workFolders_;
    // Folders that hold a project or pool file that could not be read completely.
    std::vector<std::string> unreadableFolders_;
};

// Text of a byte count: "%d %s" below 1024, else "%.2f %s" in steps of 1024.
std::string cleanupSizeText(int64_t bytes);

} // namespace lumetra
