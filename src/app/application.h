#pragma once

namespace zentavo {

// Sets up the application (title, translations, fonts, dialogs), opens the data folder
// and runs the main window until it closes.
int runApplication(int argc, char *argv[]);

// Maps the Chinese font names the windows and templates use to installed CJK fonts.
void installFontSubstitutes();

} // namespace zentavo
