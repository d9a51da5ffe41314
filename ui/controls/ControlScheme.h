#pragma once
// The scheme a control draws and measures with: its view's scheme, or, while no scheme is
// current (headless code before the application made one), a standard scheme of its own
// made on first use.

namespace lumetra {

class UScheme;
class UView;

UScheme& controlScheme(const UView& view);
// The current scheme, else the same standard scheme: for what is made outside any view.
UScheme& currentControlScheme();

} // namespace lumetra
