#pragma once
// The view layer of the ZOV channel: installs the makers through which a channel builds
// its skin layouts, its EQ display and EQ window, and (until a strip class of its own is
// installed) its strips as channel strips over the named layout.

namespace lumetra {

class RegistrationTable;

void installZovChannelViewMakers();
RegistrationTable& zovMixerViewsRegistrationTable();
void registerZovMixerViews();

} // namespace lumetra
