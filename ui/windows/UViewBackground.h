#pragma once
// The plain background of a view: its whole local rectangle in one brush of its scheme.

#include <cstdint>

namespace lumetra {

class UView;

// Fills the view's local rectangle with the brush of its drawing scheme (the plain
// device brush without a scheme).
void fillWithSchemeBrush(UView* view, int32_t brush);

} // namespace lumetra
