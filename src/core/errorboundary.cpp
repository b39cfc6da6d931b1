/*
 * Shows the errors guarded() catches: a failed statement as an error, an amount that cannot be
 * written out as a warning.
 */
#include "core/errorboundary.h"

#include "core/dialogs.h"

namespace zentavo {

void showError(const DbError &e) { Dialogs::instance().error(e.text()); }

void showError(const AmountTextError &e) { Dialogs::instance().warn(e.message()); }

} // namespace zentavo
