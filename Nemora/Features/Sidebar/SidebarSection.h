#pragma once

#include <QString>

#include <array>

namespace nemora {

// The sidebar's sections, top to bottom.
enum class SidebarSection { workspaces, local, remote, stashes, tags };

inline constexpr std::array<SidebarSection, 5> allSidebarSections{SidebarSection::workspaces, SidebarSection::local,
                                                                  SidebarSection::remote, SidebarSection::stashes,
                                                                  SidebarSection::tags};

// The user-defaults key that remembers whether the section is open.
QString defaultsKey(SidebarSection section);
// The localisation key of the section's header.
QString titleKey(SidebarSection section);

}  // namespace nemora
