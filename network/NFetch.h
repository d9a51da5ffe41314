#pragma once
// The resource of a file, ftp, http or https URL copied into a file, put in place only when
// the whole resource arrived; a failure says in one sentence why, and leaves the target as
// it was. The command line's fetch and the program's File > Open URL... both take it.

#include "persistence/files/FSafeSave.h"

#include <cstdint>
#include <string>

namespace lumetra {

struct NFetchResult {
    enum class Fault : int32_t {
        none,
        badUrl,   // the text is no URL, or no handler takes its protocol
        transfer, // the server, the connection or the data failed
        write,    // the target could not be written
    };
    Fault fault = Fault::none;
    std::string message; // the cause, starting in lower case, for "... failed: " or alone
    int64_t bytes = 0;   // what arrived
    bool ok() const { return fault == Fault::none; }
};

// The URL text's resource into the file at the absolute path `out`, in the mode given (a
// createOnly target taken meanwhile is a write fault).
NFetchResult fetchUrlInto(const std::string& text, const std::string& out,
                          FSafeSaveMode mode = FSafeSaveMode::replace);

} // namespace lumetra
