#pragma once

#include "Core/Domain/Diff/DiffColorRole.h"

#include <QColor>
#include <QPalette>

namespace nemora {

// The colour a role stands for under the palette in use.
QColor resolveDiffColor(DiffColorRole role, const QPalette& palette);

}  // namespace nemora
