/*
 * Carries the entries of an earlier settings or data folder over to a new name, merging where both
 * sides have a real folder and renaming otherwise. moveFolder lists a folder and hands each entry
 * to moveEntry, which calls moveFolder again for two folders of one name. Both write into one
 * PAppFolderMove, so the caller learns what moved and what stayed, and file-system errors are
 * taken as error codes.
 */
#include "project/app/PAppFolders.h"

#include "platform/fsmeta/FsMeta.h"

#include <filesystem>
#include <system_error>

namespace lumetra {

namespace {

namespace fs = std::filesystem;

void moveFolder(const fs::path& from, const fs::path& to, PAppFolderMove& result);

void moveEntry(const fs::path& from, const fs::path& to, PAppFolderMove& result)
{
    std::error_code error;
    const fs::file_type there = fs::symlink_status(to, error).type();
    // Two folders of one name merge, so a folder the command line made takes the earlier files.
    if (there == fs::file_type::directory && fs::symlink_status(from, error).type() == fs::file_type::directory) {
        moveFolder(from, to, result);
        return;
    }
    // On POSIX a rename would replace a file of the same name, so whatever is found here, even a
    // dangling link or a status that cannot be read, leaves the entry in place.
    if (there != fs::file_type::not_found) {
        result.kept.push_back(from.string());
        return;
    }
    fs::rename(from, to, error);
    if (error)
        result.kept.push_back(from.string());
    else
        result.moved.push_back(to.string());
}

void moveFolder(const fs::path& from, const fs::path& to, PAppFolderMove& result)
{
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(from, error)))
        return;
    fs::create_directories(to, error);
    if (error || !fs::is_directory(to, error)) {
        result.kept.push_back(from.string());
        return;
    }
    // The paths are collected first, because moving entries while the iterator runs would change
    // the folder under it.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    for (const fs::path& entry : entries)
        moveEntry(entry, to / entry.filename(), result);
    // Only an emptied folder goes: remove() refuses one that still holds something.
    fs::remove(from, error);
}

} // namespace

PAppFolderMove moveEarlierFolders(const char* earlier, const char* name)
{
    PAppFolderMove result;
    if (!earlier || !*earlier || !name || !*name || std::string(earlier) == name)
        return result;
    for (const std::string& home : {fsmeta::configHome(), fsmeta::dataHome()}) {
        if (home.empty())
            continue;
        moveFolder(fs::path(home) / earlier, fs::path(home) / name, result);
    }
    if (const std::string config = fsmeta::configHome(); !config.empty()) {
        const fs::path folder = fs::path(config) / name;
        std::error_code error;
        // The folders have moved by now: with earlier "A" and name "B", the file "A/A Defaults" is
        // already "B/A Defaults" and becomes "B/B Defaults".
        const fs::path file = folder / (std::string(earlier) + " Defaults");
        if (fs::is_regular_file(fs::symlink_status(file, error)))
            moveEntry(file, folder / (std::string(name) + " Defaults"), result);
    }
    return result;
}

} // namespace lumetra
