#pragma once
// The host-class registrations of the persistence layer's interface objects.

namespace lumetra {

// Registers the factories of the attribute-list, path, XML reader, XML writer,
// file-system and translator interfaces and the converters of streams, native paths and
// the native file system with the host-class registry. Runs as the start-up hook
// "FHostClasses"; true.
bool registerHostClasses();

// Registers the list window, progress dialog and alert service objects for components.
// Runs as the start-up hook "UHostClasses"; true.
bool registerUserHostClasses();

} // namespace lumetra
