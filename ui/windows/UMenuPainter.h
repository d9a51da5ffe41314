#pragma once
// The painter through which the window server draws the entries of open menus: each entry
// measured and drawn by the current scheme (UScheme::measureMenuItem, drawMenuItem), so a
// skin's "menuback" and "select" colours show. The bar's titles stay the server's.

namespace lumetra {

// Installs the painter into the window server (nothing without one); the controller does
// this when it starts and removes it when it goes.
void installMenuPainter();
void removeMenuPainter();

} // namespace lumetra
