#pragma once
// The checks a database file passes before the program works on it. Each refusal is a DbError
// whose message names the file and says why; nothing in the file has been changed by then.

#include <QString>
#include <QStringList>

namespace zentavo {

class DataStore;

namespace opencheck {

// Before the engine opens the file: an existing file of 0 bytes is refused (a failing disk or
// an interrupted copy leaves one); only a missing file makes a new database.
void checkFile(const QString &path);

// On the opened connection, before the first change: refuses a file the engine opened
// read-only, a file that is no database, another program's database (tables but no version of
// ours, or our version without our tables) and a database of a newer program.
void checkDatabase(DataStore &store);

// Declares note numbers unique when no number is shared; otherwise returns the shared ones,
// which stay as they are.
QStringList uniqueNoteNumbers(DataStore &store);

} // namespace opencheck
} // namespace zentavo
