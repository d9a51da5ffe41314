#pragma once
// The other programs the codec tests check against: whether they are installed, and what
// a command writes.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace lumetra::testing {

inline bool haveTools(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) != 0)
            return false;
    return true;
}

// The command's standard output (with its error output when asked); empty when it fails,
// unless ok is given, which then tells whether it succeeded.
inline std::string output(const std::string& command, bool* ok = nullptr, bool withErrors = false)
{
    std::string text;
    FILE* pipe = popen((command + (withErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
    if (ok)
        *ok = false;
    if (!pipe)
        return text;
    std::array<char, 65536> buffer;
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        text.append(buffer.data(), got);
    const bool succeeded = pclose(pipe) == 0;
    if (ok)
        *ok = succeeded;
    return succeeded || ok ? text : std::string();
}

} // namespace lumetra::testing
