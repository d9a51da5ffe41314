#pragma once
// The plug-in information page as the tests show it: one component of a category of its
// own, with a web site and a contact address that are links, listed by the page in a
// window's content.

#include <cstdint>

namespace lumetra {

class GPluginsPreference;
class UView;

namespace testing {

inline constexpr int kInfoWidth = 560;
inline constexpr int kInfoHeight = 60;
inline constexpr const char* kInfoCategory = "Seen Plug-ins";
inline constexpr const char* kInfoName = "Verb";
inline constexpr const char* kInfoVendor = "Acme Audio";
inline constexpr const char* kInfoFile = "Verb.zov";
inline constexpr const char* kInfoUrl = "http://www.verb.example";
inline constexpr const char* kInfoMail = "mailto:hi@verb.example";

// Empties the component list and adds the one component.
void addInfoComponent();
// The page's view in the window's content at (0, 0, kInfoWidth, kInfoHeight).
void buildInfoPage(UView* window, GPluginsPreference& page);

} // namespace testing
} // namespace lumetra
