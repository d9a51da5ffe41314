// A relative path from a received project, resolved through a path filter: whatever the
// stored text holds, a resolved path lies inside the filter's folder.
#include "persistence/files/FPath.h"
#include "persistence/files/FRelativePath.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    // The pattern, a line feed, then the stored path text.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\n');
    const std::string pattern = input.substr(0, cut == std::string::npos ? input.size() : cut);
    const std::string stored = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    if (pattern.find('\0') != std::string::npos || stored.find('\0') != std::string::npos)
        return 0;
    auto* folder = new FNPath("/srv/media/Moved", kPathFolder);
    folder->descend(".", kPathFolder);
    PPathFilterTable entry{true, CmStr(pattern.c_str()), folder};
    FRelativePath relative;
    relative.parse(stored.c_str());
    if (FNPath* made = relative.resolveThrough(entry)) {
        CmStr full;
        made->getFullPath(full);
        if (!FRelativePath::staysInside(full, CmStr("/srv/media/Moved")))
            std::abort();
        made->release();
    }
    folder->release();
    return 0;
}
