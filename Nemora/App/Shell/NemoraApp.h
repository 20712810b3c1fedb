#pragma once

#include "Core/Utilities/BuildInfo.h"

#include <QString>

namespace nemora {

// Facts about the application as a whole.
class NemoraApp {
public:
    static constexpr auto displayNameKey = "BundleDisplayName";
    static constexpr auto nameKey = "BundleName";

    // The name shown in the window title, the About item and the About
    // window: the information list's display name, else its name, else "Nemora".
    static QString appName();
    static QString appName(const BuildInfo& info);
};

}  // namespace nemora
