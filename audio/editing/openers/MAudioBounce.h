#pragma once
// "Bounce": what the user hears of the selection on each audio track written
// into one new audio file per track in the project's "Audio" folder, each added
// to the pool and, when the user agrees, put on its track in place of the
// material it came from, as one undoable "Bounce Selection".

#include <string>

namespace lumetra {

class CmObject;
class GAction;
class MEditContextHolder;

// With checkOnly whether the selection holds material of an audio track. False
// when nothing was bounced, the user aborted, or a file error stopped it.
bool bounce(MEditContextHolder& editor, GAction& action, bool checkOnly);

// The file name (without extension) a bounce of the first selected object
// takes: an audio event's description, else "Bounce_" and the name of its clip
// (or of the object). A description is made safe as one path component: "/" and
// NUL become "_", leading dots go, and it is cut to at most kBounceNameBytes
// bytes on a UTF-8 character boundary; one left empty is not used.
constexpr size_t kBounceNameBytes = 200;
std::string bounceFileName(CmObject* first);

} // namespace lumetra
