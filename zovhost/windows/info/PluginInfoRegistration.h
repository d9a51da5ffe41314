#pragma once
// The plug-in information window's registration: the table's classes and column
// layout, the window and its panel in the studio.

namespace lumetra {

class RegistrationTable;

RegistrationTable& pluginInfoRegistrationTable();
void registerPluginInfo();

} // namespace lumetra
