#pragma once
// The new-project panel "New Project": "Empty" and the project templates of up to three
// folders named "templates" (the bundle's Contents, the settings folder, the data
// folder), of which the user picks one.

#include <optional>
#include <string>

namespace lumetra {

// Runs the panel modally: nullopt when cancelled, an empty text for "Empty", else the
// chosen template's path.
std::optional<std::string> chooseProjectTemplate();

} // namespace lumetra
