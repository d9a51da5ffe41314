#pragma once
// The host services that loaded components call through the entry-point tables of the
// host objects (import and export filters, MIDI effects, plug-in views): plain texts,
// caller buffers and small status codes, so that none of the toolkit's classes cross.

#include <cstddef>
#include <cstdint>

namespace lumetra {

// The status codes.
inline constexpr int32_t kHostOk = 0;
inline constexpr int32_t kHostFailed = 1;
inline constexpr int32_t kHostBadArguments = 2;
inline constexpr int32_t kHostNotNow = 4;

// A caller's folder buffer holds at least this much: 1024 characters and the zero.
inline constexpr size_t kHostFolderBufferSize = 1025;

// The application's texts; "" without an application. They stay valid while it runs.
const char* hostGetApplicationName();
const char* hostGetApplicationVersion();
const char* hostGetApplicationVersionInfo();

// The native path of the bundle's "Contents" folder into *buffer, which holds at least
// kHostFolderBufferSize bytes; always terminated. A path that does not fit gives the
// empty text (a cut path names another folder). Null: nothing. 0.
int32_t hostGetApplicationFolder(char** buffer);
// The same into a buffer of the size given.
int32_t hostGetApplicationFolderSized(char* buffer, size_t size);
// *handle := null; null: nothing. 0.
int32_t hostResetHandle(void** handle);
// The two-letter interface language code and its zero: at most 3 bytes. Null: nothing. 0.
int32_t hostGetLanguage(char* buffer);
// 2 for a null text or buffer or a size of 0 or less; otherwise 0, with the translation in
// the buffer when it is shorter than the size, else the empty text.
int32_t hostTranslate(const char* english, char* buffer, int32_t size);
// Executes (0 performed, 4 blocked by a modal window, 1 otherwise) or asks whether the
// command is enabled (0 yes, 1 no). 2 for a null category or name.
int32_t hostDoCommand(const char* category, const char* name, bool execute);
// Opens an existing regular file, named by its native path, through the application's
// normal open; the path is made canonical first. 0 opened, 1 otherwise.
int32_t hostOpenFile(const char* nativePath);

} // namespace lumetra
