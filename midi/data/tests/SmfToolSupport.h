/*
 * Drives the external converters csvmidi and midicsv through the shell and returns their output,
 * so tests can set it beside the library's own. Data travels through files in the temporary
 * directory, removed again before a helper returns. The helpers keep no state, and failure shows
 * as an empty result, so a test should ask haveTool first to tell a missing program from rejected
 * input.
 */
#pragma once
// Files on disk and Debian's midicsv, for the tests that compare MIDI files with an
// independent implementation.

#include "midi/data/tests/SmfTestSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace lumetra::test {

inline Bytes fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty result, the same as an empty file.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool haveTool(const char* name)
{
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The file csvmidi makes of the listing; empty when it fails.
inline Bytes csvmidiBytes(const std::string& listing)
{
    // The process id keeps test processes running at the same time from overwriting each other's
    // files.
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("lumetra-csv-" + std::to_string(::getpid()));
    // The unnamed stream closes at the end of this statement, so the listing is on disk before
    // csvmidi opens it.
    std::ofstream(base.string() + ".csv") << listing;
    const std::string command = "csvmidi '" + base.string() + ".csv' '" + base.string() + ".mid' 2>/dev/null";
    Bytes bytes = std::system(command.c_str()) == 0 ? fileBytes(base.string() + ".mid") : Bytes{};
    std::filesystem::remove(base.string() + ".csv");
    std::filesystem::remove(base.string() + ".mid");
    return bytes;
}

// The listing midicsv gives of the bytes; empty when it fails.
inline std::string midicsvListing(const Bytes& bytes)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("lumetra-smf-" + std::to_string(::getpid()) + ".mid");
    {
        // The enclosing block closes the stream, flushing the bytes before midicsv starts.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::string listing;
    const std::string command = "midicsv '" + file.string() + "' 2>/dev/null";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            listing.append(buffer, n);
        // The exit status is known only after the pipe is drained; a failing run loses even the
        // lines already read.
        if (::pclose(pipe) != 0)
            listing.clear();
    }
    std::filesystem::remove(file);
    return listing;
}

} // namespace lumetra::test
