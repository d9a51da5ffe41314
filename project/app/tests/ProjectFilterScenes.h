#pragma once
// What the project filter app test and its SDL2 twin share: the text project filter put
// into the Components folder of the test's bundle, where the program's scan (in a child
// process, through the program's own scanner mode) finds it; and the file the export
// writes with the test's folders named by placeholders.
#include "foundation/components/FComponentScanner.h"
#include "foundation/components/FModuleProbe.h"
#include "persistence/files/FPath.h"
#include "platform/bundle/Bundle.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace lumetra::testing {

inline constexpr const char* kTextProjectGolden = "text-project-export.ltp";

// The bundle into <contents>/Components; false when it could not be copied.
inline bool installTextProjectFilter(const std::filesystem::path& contents)
{
    namespace fs = std::filesystem;
    const fs::path components = contents / "Components";
    const fs::path executables = components / "projectfilter-text.bundle" / "Contents" / bundle::platformFolderName();
    std::error_code failed;
    fs::create_directories(executables, failed);
    fs::copy_file(fs::path(LUMETRA_TEST_COMPONENTS) / "projectfilter-text.bundle" / "Contents" /
                      bundle::platformFolderName() / "projectfilter-text.so",
                  executables / "projectfilter-text.so", fs::copy_options::overwrite_existing, failed);
    if (failed)
        return false;
    FComponentScanner::instance().resetForTesting();
    FComponentScanner::instance().setFolder(FNPath(components.c_str(), kPathFolder));
    FModuleProbe::setProgram(LUMETRA_PROGRAM);
    return true;
}

inline void removeTextProjectFilter()
{
    FModuleProbe::setProgram("");
    FComponentScanner::instance().resetForTesting();
}

// The file's text with every occurrence of `folder` written as "<folder>".
inline std::string readWithPlaceholder(const std::filesystem::path& file, const std::string& folder)
{
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = text.find(folder); !folder.empty() && at != std::string::npos; at = text.find(folder, at))
        text.replace(at, folder.size(), "<folder>");
    return text;
}

} // namespace lumetra::testing
