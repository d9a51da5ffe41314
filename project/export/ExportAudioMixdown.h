#pragma once
// The "Export Audio Mixdown" command: offers every coder engine's file type in a save
// dialog, resolves a clash with a file an open pool uses, remembers the path and runs the
// export job. The options view under the dialog waits for the toolkit's save dialog to
// host views; the chosen file type picks the engine.

namespace lumetra {

class FNPath;

void exportAudioMixdown();

// A target that a pool of an open project uses is renamed to the next free numbered name,
// once the user agrees (the export command's and the command line's alike); a target no
// pool uses stays as it is.
enum class PoolClash { none, renamed, cancelled };
PoolClash resolvePoolClash(FNPath& path);
// Whether the mixer has a channel to mix down and the deck to render it; without, the
// command (and the command line) says "There is no audio track to export!".
bool hasAudioToExport();
// Set while the command runs (a second command meanwhile does nothing).
bool isExportCommandRunning();

} // namespace lumetra
