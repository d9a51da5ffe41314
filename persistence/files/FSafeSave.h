#pragma once
// Crash-safe writing of a whole file: the bytes go to a hidden sibling
// ".<name>.<random>.tmp" (created exclusively, so nothing else is ever opened or
// replaced), which is flushed, synced and closed with its errors checked before it is
// renamed over the target and the folder is synced. A failure at any step removes the
// temporary file and leaves the target byte for byte as it was; a crash leaves either
// the old or the new file under the target's name.
//
// The target keeps its permission bits; a target that is a symbolic link stays a link,
// and its destination is the file that gets replaced. A target that is (or links to) a
// folder, a device, a pipe or a socket is refused: nothing is written and it stays.
// Before writing, the save removes the temporaries of the same target that a killed
// process left behind (see removeStaleTemporaries).

#include <cstdint>
#include <functional>
#include <string>

namespace lumetra {

class FFileStream;

struct FSafeSaveResult {
    int32_t error = 0;         // errno value of the failed step; 0 on success
    std::string text;          // one sentence naming the failed step, for the user
    bool targetExisted = false;
    bool replaceFailed = false; // the first failure: the written file could not take the target's place

    // The system's reason for the failed step ("No space left on device"); "" when none.
    std::string systemReason() const;
    // The sentence, with the system's reason added when the sentence does not give it.
    std::string fullText() const;
};

enum class FSafeSaveMode : int32_t {
    replace,    // the new file takes the target's place
    createOnly, // the new file takes the name only when no item has it
};

// Reads the written temporary file (its path) back before it takes the target's place;
// false, with the reason in `why`, refuses the save.
using FSafeSaveCheck = std::function<bool(const std::string& written, std::string& why)>;

// Writes through body (which must leave its own buffers flushed into the stream) and
// puts the file in place. False with result filled in when anything failed, body
// included (a failing body is reported as "The data could not be written."), and the
// check when one is given ("The written file does not read back: WHY.").
// forcedPermissions, when 0 or more, are the written file's permission bits whatever the
// target had (files that may hold passwords: 0600).
bool saveFileSafely(const std::string& target, const std::function<bool(FFileStream&)>& body,
                    FSafeSaveMode mode = FSafeSaveMode::replace, FSafeSaveResult* result = nullptr,
                    const FSafeSaveCheck& check = nullptr, int32_t forcedPermissions = -1);

// The file a chain of symbolic links at the path's last component ends at (the path itself
// when it is no link; folders on the way stay as written); a dangling link gives the
// missing file it names. False (errno set) for a loop or an unreadable link.
bool followFileLinks(const std::string& path, std::string& out);

// The name pattern's test: whether a folder entry is one of the temporary files.
bool isSafeSaveTemporaryName(const char* name);

// For writers that produce the file through another layer: a fresh temporary name for a
// sibling of the file named `name` (the pattern above), and the folder sync that follows
// putting it in place.
std::string safeSaveTemporaryName(const std::string& name);
void syncSavedFolder(const std::string& folder);

// Removes the temporaries of saves onto `target` (the file itself, links already followed)
// that a killed process left: those last changed before this process started and open in
// no process. Temporaries of other targets, and any this or another running process may
// still be writing, stay. Returns how many were removed.
int32_t removeStaleTemporaries(const std::string& target);

} // namespace lumetra
