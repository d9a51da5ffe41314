#pragma once

namespace lumetra {

// The program's application layer and every table below it.
void registerProjectApp();

} // namespace lumetra
