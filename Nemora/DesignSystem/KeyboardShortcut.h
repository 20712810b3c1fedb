#pragma once

#include <QKeySequence>
#include <QString>

namespace nemora {

// A key with its modifiers, as buttons and hidden shortcuts carry it. Ctrl
// plays the part of Command, Alt of Option and Meta of Control.
struct KeyboardShortcut {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;

    QKeySequence sequence() const;
    // The menu glyphs: "⌃⌥⇧⌘" for Meta, Alt, Shift and Ctrl, in that order,
    // then the key's glyph ("⎋", "↩", ...) or its character in upper case.
    QString menuSymbol() const;
    // The key names the desktop shows, "Ctrl+S": for badges and tooltips.
    QString nativeText() const;

    friend bool operator==(const KeyboardShortcut&, const KeyboardShortcut&) = default;
};

}  // namespace nemora
