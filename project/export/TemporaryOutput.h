#pragma once
// A file being written under a hidden temporary name beside its target: commit puts it in
// its target's place, discard removes it, so a failed or aborted export never leaves a
// partial file and never touches an existing target. A double-format sidecar that the
// file's writer left beside the temporary file (the resource fork) goes with it.
#include <string>

namespace lumetra {

// The folder that holds a path ("." for a bare name).
std::string folderOfPath(const std::string& path);

class TemporaryOutput {
public:
    TemporaryOutput() = default;
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;
    // Removes a temporary file that was neither committed nor discarded.
    ~TemporaryOutput();

    // Reserves ".<name>.<12 hex digits>.tmp" in the target's folder (created exclusively);
    // false when the folder cannot take it. A target that is a symbolic link stands for the
    // file it names, which commit replaces.
    bool reserve(const std::string& target);
    const std::string& temporaryPath() const { return temporary_; }
    const std::string& targetPath() const { return target_; }
    // Syncs the finished file (and its sidecar), renames both over the target's and syncs
    // the folder; the temporary files are gone either way.
    bool commit();
    void discard();

private:
    std::string target_;
    std::string temporary_;
};

} // namespace lumetra
