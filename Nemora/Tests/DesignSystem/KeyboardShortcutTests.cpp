/*
 * Checks the two written forms of a shortcut: the compact menu symbol made of glyphs, and the
 * native text with key names such as Ctrl.
 */
#include "DesignSystem/KeyboardShortcut.h"

#include <gtest/gtest.h>

namespace keyboard_shortcut_tests {

using nemora::KeyboardShortcut;

TEST(KeyboardShortcutTest, MenuSymbolWritesModifiersInFixedOrderThenTheKeyGlyph) {
    // Modifiers are bit flags, so the order they are written in here is lost and the output order
    // is fixed: ⌃⌥⇧⌘, then the key. Control gives ⌘ and Meta gives ⌃, as Qt maps them on macOS. A
    // key given as lowercase 'a' still comes out as A.
    const struct {
        KeyboardShortcut shortcut;
        const char* symbol;
    } cases[] = {
        {{Qt::Key_S, Qt::ControlModifier}, "⌘S"},
        {{Qt::Key_O, Qt::ShiftModifier | Qt::ControlModifier}, "⇧⌘O"},
        {{Qt::Key_T, Qt::AltModifier}, "⌥T"},
        {{Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier}, "⌃⌥⇧⌘K"},
        {{Qt::Key_Escape, {}}, "⎋"},
        {{static_cast<Qt::Key>('a'), Qt::ControlModifier}, "⌘A"},
        {{Qt::Key_Return, Qt::ControlModifier}, "⌘↩"},
        {{Qt::Key_Backspace, {}}, "⌫"},
        {{Qt::Key_Delete, {}}, "⌦"},
        {{Qt::Key_PageDown, Qt::AltModifier}, "⌥⇟"},
        {{Qt::Key_Space, {}}, "␣"},
        {{Qt::Key_Clear, {}}, "⌧"},
        {{Qt::Key_BracketLeft, Qt::ControlModifier}, "⌘["},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(testCase.shortcut.menuSymbol(), QString::fromUtf8(testCase.symbol)) << testCase.symbol;
    }
}

TEST(KeyboardShortcutTest, BadgesAndTooltipsUseTheDesktopKeyNames) {
    // The extra parentheses are needed because the preprocessor would split the macro's arguments
    // at the comma inside the braces.
    EXPECT_EQ((KeyboardShortcut{Qt::Key_S, Qt::ControlModifier}.nativeText()), QStringLiteral("Ctrl+S"));
    EXPECT_EQ((KeyboardShortcut{Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier}.nativeText()),
              QStringLiteral("Ctrl+Shift+O"));
}

}  // namespace keyboard_shortcut_tests
