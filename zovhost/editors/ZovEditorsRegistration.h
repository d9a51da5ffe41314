#pragma once
// The effect editors' registration: their classes, the editor factory, the plug-in
// manager's and the mixer's editor hooks.

namespace lumetra {

class RegistrationTable;

RegistrationTable& zovEditorsRegistrationTable();
void registerZovEditors();

} // namespace lumetra
