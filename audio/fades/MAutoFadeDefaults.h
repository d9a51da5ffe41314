#pragma once
// The automatic fade setting a project gets when it has none: a copy of the stored default,
// else a record of the default fade and crossfade curves. The fade models install it as the
// project root's maker, since the root lies below them.

namespace lumetra {

class MAutoFadeSetting;

// A new setting (one reference for the caller).
MAutoFadeSetting* makeProjectAutoFadeSetting();

} // namespace lumetra
