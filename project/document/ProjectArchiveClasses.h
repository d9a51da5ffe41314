#pragma once
// The classes a project file may name: the project tree's own and the document's. Project
// files come from other people, so their archives allow these and nothing else.

namespace lumetra {

class FClassFilter;

const FClassFilter& projectArchiveClasses();

} // namespace lumetra
