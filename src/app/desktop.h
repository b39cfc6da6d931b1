#pragma once
#include <QString>

namespace zentavo::desktop {

// The help document shipped with the program, or empty when it is missing.
QString helpDocument();
// Opens the help document with the desktop's viewer; tells the user when that fails.
void openHelp();
// The first calculator program found on this machine, or empty.
QString findCalculator();
// Starts the desktop's calculator; tells the user when there is none.
void startCalculator();
// Starts the program anew with the same arguments and ends this one (after a restore).
void restartProgram();

} // namespace zentavo::desktop
