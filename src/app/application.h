#pragma once

#include <QString>

namespace zentavo {

// The application's title as the task bar shows it.
QString applicationTitle();
// Names the application (data folder, desktop entry) without adding anything to the windows'
// captions.
void setUpApplicationIdentity();

// Sets up the application (title, translations, fonts, dialogs), opens the data folder
// and runs the main window until it closes.
int runApplication(int argc, char *argv[]);

// Maps the Chinese font names the windows and templates use to installed CJK fonts and makes
// the main window's face the application's font.
void installFontSubstitutes();

} // namespace zentavo
