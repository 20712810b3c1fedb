/*
 * Compares sidebar rows by value: shared payloads match when both pointers are equal, null
 * included, or when both are set and their objects compare equal.
 */
#include "Features/Sidebar/SidebarRow.h"

namespace nemora {

namespace {

template <typename T>
bool sameValue(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
    return a == b || (a && b && *a == *b);
}

}  // namespace

bool operator==(const SidebarRow& a, const SidebarRow& b) {
    return a.kind == b.kind && a.section == b.section && a.id == b.id && a.title == b.title &&
           sameValue(a.ref, b.ref) && sameValue(a.stash, b.stash) && sameValue(a.workspace, b.workspace);
}

}  // namespace nemora
