// The editor probe: a plug-in's own editor is exercised once in the scanner child before
// the host lets it run in its own process, so that an editor that crashes or hangs costs
// the child, not the user's work.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "foundation/components/FChildProcess.h"
#include "foundation/settings/FDefaults.h"
#include "zovhost/plugins/AFxEntry.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"
#include "zovhost/plugins/ZovHostSurface.h"

namespace lumetra {

namespace {

// Decides whether a plug-in's editor may be opened, by trying it in a child process. probeEditor
// is the host's half: it looks first at the passes of this run and at the stored bad mark, and
// starts the scan program only when neither settles the matter. runEditorProbe is the child's
// half: it walks the editor through opening, drawing, input and closing, then writes a short
// answer text. A failure is stored with the bundle's date in the plug-in's settings, while a pass
// is kept in memory only.
constexpr const char* kEditorBad = "Editor Bad";
constexpr size_t kAnswerBytes = 16;
int32_t probeTimeoutSetting = 10000;


// Keyed by bundle path, so plug-ins of one shell share a pass. The set has no lock, so its users
// must not overlap on several threads.
std::set<std::string>& passedEditors()
{
    static std::set<std::string> passed;
    return passed;
}

// The editor's rectangle, bounded: false when missing sides are fine but a side is above
// the limit.
bool sizeWithinLimits(ANEffect& effect, int32_t& width, int32_t& height)
{
    ERect* rect = nullptr;
    effect.dispatch(effEditGetRect, 0, 0, &rect, 0.0f);
    if (rect == nullptr)
        return true;
    ERect copy{};
    std::memcpy(&copy, rect, sizeof copy);
    // The sides are widened first, so the difference is taken in 32 bits.
    const int32_t w = int32_t(copy.right) - int32_t(copy.left);
    const int32_t h = int32_t(copy.bottom) - int32_t(copy.top);
    if (w > ZovHostSurface::kMaxSide || h > ZovHostSurface::kMaxSide)
        return false;
    // A zero or negative side keeps the caller's value: left 0, right 300 and equal top and bottom
    // turn 200 by 150 into 300 by 150.
    if (w > 0)
        width = w;
    if (h > 0)
        height = h;
    return true;
}

} // namespace

void AFxManager::setEditorProbeTimeout(int32_t milliseconds) { probeTimeoutSetting = milliseconds > 0 ? milliseconds : 1; }

void AFxManager::resetEditorProbesForTesting() { passedEditors().clear(); }

// The four arguments are those probeEditor builds: program, option, bundle path and shell id. Exit
// codes are 2 for a wrong count, 8 for an oversized editor, 7 for an answer not fully written, or
// the status of startChildEffect.
int32_t AFxManager::runEditorProbe(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    int answer = -1;
    int32_t status = 0;
    ANEffect* effect = startChildEffect(argv[2], argv[3], answer, status);
    if (effect == nullptr)
        return status;
    effect->open();
    int32_t width = 200, height = 150;
    if (!sizeWithinLimits(*effect, width, height))
        return 8;
    ZovHostSurface surface;
    surface.resize(width, height);
    effect->dispatch(effEditOpen, 0, 0, surface.getParent(), 0.0f);
    // Asked again because an editor may know its size only once it is open.
    if (!sizeWithinLimits(*effect, width, height))
        return 8;
    surface.resize(width, height);
    effect->dispatch(effEditTop, 0, 0, nullptr, 0.0f);
    effect->dispatch(effEditDraw, 0, 0, nullptr, 0.0f);
    effect->dispatch(effEditIdle, 0, 0, nullptr, 0.0f);
    surface.setMouse(width / 2, height / 2, kZovButtonLeft, 0);
    effect->dispatch(effEditMouse, width / 2, height / 2, nullptr, 0.0f);
    surface.setMouse(width / 2, height / 2, 0, 0);
    effect->dispatch(effEditKeyDown, 'a', 0, nullptr, 0.0f);
    effect->dispatch(effEditKeyUp, 'a', 0, nullptr, 0.0f);
    effect->dispatch(effEditClose, 0, 0, nullptr, 0.0f);
    const char ok[] = "editor ok\n";
    // Written after the close, so a crash while closing counts as a failure too. The ten bytes
    // leave out the final zero and fit kAnswerBytes.
    if (::write(answer, ok, sizeof ok - 1) != ssize_t(sizeof ok - 1))
        return 7;
    return 0;
}

bool AFxManager::probeEditor(AFxEntry* entry)
{
    if (entry == nullptr)
        return false;
    // Built-in plug-ins run in this process anyway.
    if (entry->builtIn != 0 || passedEditors().count(entry->path) != 0)
        return true;
    uint32_t date = 0;
    const bool dated = getBundleDate(entry->path, date);
    FDefaults* section = getPlugInSettings(entry->name, entry->folder);
    int32_t bad = 0;
    if (section != nullptr && section->lookupInt(kEditorBad, bad)) {
        // The mark is a date stored as a signed number; the cast back lets large values compare
        // equal. Without a readable date the mark is dropped as well.
        if (dated && uint32_t(bad) == date)
            return false;
        section->setObject(kEditorBad, nullptr); // the file changed: tried again
    }
    // Without a scanner the editor is not tried, nor marked bad.
    const std::string program = getScanProgram();
    if (program.empty())
        return false;
    const std::vector<std::string> arguments{program, kEditorProbeOption, entry->path,
                                             std::to_string(entry->kind == kFxKindShell ? entry->uniqueId : 0)};
    const FChildResult child = FChildProcess::run(arguments, 1, kAnswerBytes, probeTimeoutSetting);
    // A clean exit is not enough, since a plug-in could end the process itself; the text proves
    // that the last step was reached.
    const bool passed = child.succeeded() && child.output.size() >= 9 &&
                        std::memcmp(child.output.data(), "editor ok", 9) == 0;
    if (!passed) {
        std::fprintf(stderr, "The editor of plug-in \"%s\" %s\n", entry->name.c_str(),
                     child.succeeded() ? "failed its test" : child.describe().c_str());
        if (section != nullptr && dated)
            section->setInt(kEditorBad, int32_t(date));
        return false;
    }
    passedEditors().insert(entry->path);
    return true;
}

} // namespace lumetra
