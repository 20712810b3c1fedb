/*
 * Gives one key with its modifiers in three forms: a QKeySequence for Qt, a string of menu glyphs,
 * and the desktop's own key text. The desktop text is made from the sequence, while the glyph
 * string is put together by hand, modifiers first and then keyGlyph(), which has a table for keys
 * with a symbol and works from the key code for the rest.
 */
#include "DesignSystem/KeyboardShortcut.h"

namespace nemora {

namespace {

QString keyGlyph(Qt::Key key) {
    switch (key) {
    case Qt::Key_Escape: return QStringLiteral("⎋");
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("↩");
    case Qt::Key_Tab: return QStringLiteral("⇥");
    case Qt::Key_Space: return QStringLiteral("␣");
    case Qt::Key_Backspace: return QStringLiteral("⌫");
    case Qt::Key_Delete: return QStringLiteral("⌦");
    case Qt::Key_Up: return QStringLiteral("↑");
    case Qt::Key_Down: return QStringLiteral("↓");
    case Qt::Key_Left: return QStringLiteral("←");
    case Qt::Key_Right: return QStringLiteral("→");
    case Qt::Key_Home: return QStringLiteral("↖");
    case Qt::Key_End: return QStringLiteral("↘");
    case Qt::Key_PageUp: return QStringLiteral("⇞");
    case Qt::Key_PageDown: return QStringLiteral("⇟");
    case Qt::Key_Clear: return QStringLiteral("⌧");
    default: break;
    }
    const auto code = static_cast<char32_t>(key);
    // Keys without a character of their own (F1, Insert, ...) by name.
    if (code >= 0x01000000) return QKeySequence(key).toString(QKeySequence::NativeText);
    // Below that bound a Qt key code is the Unicode value of its character, so it can be read as
    // UCS-4 directly: Key_S is 0x53 and gives "S". Key_unknown, the default of an unset shortcut,
    // lies above the bound and goes by name.
    return QString::fromUcs4(&code, 1).toUpper();
}

}  // namespace

QKeySequence KeyboardShortcut::sequence() const {
    return QKeySequence(QKeyCombination(modifiers, key));
}

QString KeyboardShortcut::menuSymbol() const {
    QString symbol;
    if (modifiers.testFlag(Qt::MetaModifier)) symbol += QStringLiteral("⌃");
    if (modifiers.testFlag(Qt::AltModifier)) symbol += QStringLiteral("⌥");
    if (modifiers.testFlag(Qt::ShiftModifier)) symbol += QStringLiteral("⇧");
    if (modifiers.testFlag(Qt::ControlModifier)) symbol += QStringLiteral("⌘");
    return symbol + keyGlyph(key);
}

QString KeyboardShortcut::nativeText() const {
    return sequence().toString(QKeySequence::NativeText);
}

}  // namespace nemora
