#pragma once
// The shown score as placed, line by line, to compare a score updated in place with the one
// the whole build makes.

#include "score/model/El.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"

#include <cstdio>
#include <string>
#include <vector>

namespace lumetra::test {

// Every staff and element of the shown score as placed: what a rebuild in place must leave
// as the whole build makes it.
inline std::vector<std::string> placed(Score& score)
{
    std::vector<std::string> lines;
    char text[160];
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff) {
        std::snprintf(text, sizeof text, "staff %d %d-%d at %.1f,%.1f", staff->trackIndex, staff->time, staff->end,
                      double(staff->x), double(staff->y));
        lines.push_back(text);
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            ScRect r;
            const bool has = e->getBounds(r, 1) != 0;
            std::snprintf(text, sizeof text, "  %d t%d at %.1f,%.1f flags %x bounds %d %d %d %d", e->getKind(), e->time,
                          double(e->x), double(e->y), unsigned(e->flags & ~El::kSelected), has ? r.left : 0,
                          has ? r.top : 0, has ? r.right : 0, has ? r.bottom : 0);
            lines.push_back(text);
        }
    }
    return lines;
}

// Where two listings part: the line of each and the two before it; empty when equal.
inline std::string firstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    if (i == a.size() && i == b.size())
        return "";
    std::string text;
    for (size_t k = i; k-- > 0;)
        if (a[k].rfind("staff", 0) == 0) {
            text += "   " + a[k] + "\n";
            break;
        }
    for (size_t k = i >= 2 ? i - 2 : 0; k < i; ++k)
        text += "   " + a[k] + "\n";
    text += " - " + (i < a.size() ? a[i] : "(end)") + "\n + " + (i < b.size() ? b[i] : "(end)") + "\n";
    return text;
}

} // namespace lumetra::test
