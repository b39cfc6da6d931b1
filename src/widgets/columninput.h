#pragma once
// How an editor of a column takes input: no more characters than the column holds, and the
// input method off where only Latin letters and digits belong (codes, sizes, measures,
// quantities, prices), so that a Chinese user never has to switch it off to type a code.

#include <QString>

class QWidget;

namespace zentavo::columninput {

// Whether typing into the column wants the input method: off for numbers and codes.
bool wantsInputMethod(const QString &table, const QString &column);

// Turns the input method of an editor (a line edit, an editable drop-down, a memo) on or off;
// the setting holds when the editor is later made read-only and editable again.
void setInputMethod(QWidget *editor, bool on);

// Limits an editor to maxLength characters (0: no limit). A memo refuses an edit that would
// pass it instead of cutting anything.
void setMaxLength(QWidget *editor, int maxLength);

// Both, for an editor of a column of a table (an unknown table or column changes nothing).
void fit(QWidget *editor, const QString &table, const QString &column);

} // namespace zentavo::columninput
