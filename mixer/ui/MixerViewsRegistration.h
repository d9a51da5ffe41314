#pragma once
// The mixer's windows, strips and controls, registered by class name and as skin types.

namespace lumetra {

class RegistrationTable;

RegistrationTable& mixerViewsRegistrationTable();
void registerMixerViews();

} // namespace lumetra
