#include "project/app/PTemplatePanel.h"

namespace lumetra {

std::optional<std::string> chooseProjectTemplate() { return std::string(); }

} // namespace lumetra
