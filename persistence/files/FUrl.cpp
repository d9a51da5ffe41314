#include "persistence/files/FUrl.h"

#include "foundation/object/FClass.h"

#include <cstring>

namespace lumetra {

void FUrl::setName(const char* text)
{
    CmStr url(text);
    int32_t authority = url.find("://");
    if (authority < 0) {
        name_ = url;
        folder_ = CmStr();
        return;
    }
    // The authority's own "/" characters never split: the path starts after it.
    const int32_t pathStart = authority + 3;
    int32_t slash = -1;
    for (int32_t i = url.length() - 1; i >= pathStart; --i)
        if (url[i] == '/') {
            slash = i;
            break;
        }
    if (slash < 0) {
        folder_ = url;
        folder_ += '/';
        name_ = CmStr();
        return;
    }
    folder_ = url.mid(0, slash + 1);
    name_ = url.mid(slash + 1);
}

bool FUrl::getScheme(CmStr& out) const
{
    CmStr full = fullPath();
    int32_t at = full.find("://");
    if (at <= 0)
        return false;
    out = full.mid(0, at);
    return true;
}

void registerUrlClasses() { registerClass<FUrl>(FPath::classRecord(), &createDefaultInstance<FUrl>); }

} // namespace lumetra
