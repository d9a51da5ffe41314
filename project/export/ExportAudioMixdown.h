#pragma once
// The "Export Audio Mixdown" command: offers every coder engine's file type in a save
// dialog, resolves a clash with a file an open pool uses, remembers the path and runs the
// export job. The options view under the dialog waits for the toolkit's save dialog to
// host views; the chosen file type picks the engine.

namespace lumetra {

void exportAudioMixdown();
// Set while the command runs (a second command meanwhile does nothing).
bool isExportCommandRunning();

} // namespace lumetra
