#pragma once
// The media of a moved project that are no longer where the project stored them and that
// the pool's own mappers do not find: their places relative to the folder the project was
// saved in go through the path filters; the paths no active filter resolves are offered to
// the path-name resolver (where the program installed one), after which the filters are
// tried again. What stays missing is left to the pool's missing-files check.

#include <cstdint>
#include <vector>

namespace lumetra {

class FNPath;
class FPath;
class FRelativePath;
class PPool;

// Shows the resolver over the unresolved paths, starting at the project folder; the filters
// it adds go straight into the process-wide list.
using PathResolverRunner = void (*)(const std::vector<FRelativePath*>& paths, const FPath* projectFolder);
void setPathResolverRunner(PathResolverRunner runner);
PathResolverRunner getPathResolverRunner();

// Re-binds each missing media file of the pool whose relative place a filter resolves to a
// file that exists, offering the resolver first for the ones none resolves (offerResolver);
// answers how many files were re-bound. savedFolder: the project's folder when it was
// saved; projectFolder: its folder now (the project-folder filter's translation).
int32_t resolveMovedMedia(PPool& pool, const FNPath& savedFolder, const FNPath& projectFolder, bool offerResolver);

} // namespace lumetra
