#pragma once
// The project's side of the window layouts: the project window's factory and the hooks
// through which the project document captures and restores its own layout.

namespace lumetra {

// The identifier under which layouts record the project window.
inline constexpr const char* kArrangeWindowFactoryId = "PArrangeWindow";

// Installs the hooks and registers the project window's factory (once).
void registerWindowLayoutHook();
// Registers the project window's factories with the window manager, when they are not yet.
void registerArrangeWindowFactory();

} // namespace lumetra
