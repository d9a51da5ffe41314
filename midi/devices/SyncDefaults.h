#pragma once
// The start-up defaults of the synchronisation settings (section "Transport"): a fresh
// settings file gets no timecode source, no machine control and the MTC reader's counts.

namespace lumetra {

// Fills the section only when it holds no entry yet; true unless it cannot be had.
bool installSyncDefaults();
// The start-up hook "TSyncDialog".
void registerSyncDefaultsHook();

} // namespace lumetra
