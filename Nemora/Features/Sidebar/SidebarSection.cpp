/*
 * Maps each section to a fixed key and builds the header's key by appending ".title": tags give
 * "sidebar.section.tags" and "sidebar.section.tags.title". The stored open state depends on these
 * strings staying as they are.
 */
#include "Features/Sidebar/SidebarSection.h"

namespace nemora {

QString defaultsKey(SidebarSection section) {
    switch (section) {
    case SidebarSection::workspaces: return QStringLiteral("sidebar.section.repositories");
    case SidebarSection::local: return QStringLiteral("sidebar.section.local");
    case SidebarSection::remote: return QStringLiteral("sidebar.section.remote");
    case SidebarSection::stashes: return QStringLiteral("sidebar.section.stashes");
    case SidebarSection::tags: return QStringLiteral("sidebar.section.tags");
    }
    return {};
}

QString titleKey(SidebarSection section) { return defaultsKey(section) + QStringLiteral(".title"); }

}  // namespace nemora
