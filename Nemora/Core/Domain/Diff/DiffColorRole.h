#pragma once

namespace nemora {

// A colour of a diff row, named by what it shows. Rendered rows carry roles
// only; the colour itself is chosen when the row is painted, on the GUI
// thread, so cached rows follow a switch between light and dark.
enum class DiffColorRole {
    clear,
    label,
    addedAccent,
    removedAccent,
    addedRow,
    removedRow,
    addedText,
    removedText,
    addedHighlight,
    removedHighlight,
    labelHighlight,
};

}  // namespace nemora
