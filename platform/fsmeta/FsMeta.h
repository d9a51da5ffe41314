#pragma once
// File-system facts that the path code asks of the host: whether an item exists and what
// it is, folder listings, folder creation, and the XDG standard folders. All paths are
// native texts (UTF-8, POSIX form). Nothing here follows a symbolic link when it
// classifies an item: a link is reported as a link, never as what it points to.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lumetra::fsmeta {

enum class ItemKind { missing, file, folder, link, other };

// lstat-based: a dangling link is a link, an unreadable file still exists.
ItemKind itemKind(const char* native);
bool exists(const char* native);
// True for a real folder only (not a link to one).
bool folderExists(const char* native);

// Creates the folder and every missing parent (mode 0777 before the umask). True when the
// folder exists afterwards.
bool createFolders(const char* native);

// Type of a listing entry as the directory gives it; "unknown" entries are classified with
// lstat by listFolder before they reach the visitor.
enum class EntryType : uint8_t { unknown, file, folder, link, other };

// Calls visit(name, type) for each entry of the folder except "." and "..". Returns false
// when the folder cannot be opened. The visitor returns false to stop early.
bool listFolder(const char* native, const std::function<bool(std::string_view, EntryType)>& visit);

// Reads up to `capacity` bytes from the start of a file; -1 when it cannot be opened.
int64_t readPrefix(const char* native, void* buffer, int64_t capacity);

// Test hook: makes every directory entry answer DT_UNKNOWN, as some file systems do.
void setForceUnknownEntriesForTesting(bool on);

// XDG folders, without a trailing "/". config: $XDG_CONFIG_HOME or ~/.config; data:
// $XDG_DATA_HOME or ~/.local/share. Relative or empty variables are ignored, as XDG asks.
std::string configHome();
std::string dataHome();
// A folder private to this user below $TMPDIR (else /tmp): "<tmp>/lumetra-<uid>", created
// with mode 0700. Empty when it cannot be made private (exists with another owner, is a
// link, or has group or other access that cannot be removed).
std::string privateTempFolder();
// The folder that holds the running program's executable; empty when unknown.
std::string executableFolder();

} // namespace lumetra::fsmeta
