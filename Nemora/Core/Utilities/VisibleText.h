#pragma once

#include <QString>

namespace nemora {

// Whether line breaks (and tabs) stay as they are (a commit body) or become
// visible escapes (a name, a title: one row).
enum class LineBreaks { show, keep };

// Text from others as it is drawn: every character that could reorder its
// neighbours or break its row is written out as an escape, in git's manner
// ("\n", "\t", "\033", "\u202E"), so a name chosen to look like another
// cannot. Other text, backslashes included, is unchanged.
QString visibleText(const QString& text, LineBreaks breaks = LineBreaks::show);

// Outside text on a button or in a menu: made visible, each "&" doubled so
// that it shows as written and no key (Alt+D for "R&D") presses it.
QString textWithoutMnemonics(const QString& text);

// A tooltip of outside text, with its controls made visible. Qt reads a
// tooltip as markup when it looks like markup (loading images, even from a
// named pipe that never answers), so any text with "<", ">", "&" or a line
// break is escaped into markup that shows it as written; other text is
// returned as it is.
QString plainToolTip(const QString& text, LineBreaks breaks = LineBreaks::show);

}  // namespace nemora
