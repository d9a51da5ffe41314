#pragma once
// The classes of the project tree that a stored project may name. Projects come from
// other people: archives that read them allow these classes and nothing else.

namespace lumetra {

class FClassFilter;

const FClassFilter& modelArchiveClasses();

} // namespace lumetra
