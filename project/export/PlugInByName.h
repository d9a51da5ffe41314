#pragma once
// A new, opened instance of the plug-in the host lists under a name; none when it is not
// listed or does not open. With an operator graph it is made as the graph makes any plug-in
// operator: a description marked as a plug-in, which the graph's container instantiates and
// holds until closePlugIn takes it out again (releasing the instance and its effect); without
// one, straight through the plug-in manager. Main thread only.
namespace lumetra {

class ANEffect;

ANEffect* openPlugInByName(const char* name);
// Gives back an effect openPlugInByName made.
void closePlugIn(ANEffect* effect);

} // namespace lumetra
