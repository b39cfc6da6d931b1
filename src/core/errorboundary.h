#pragma once
// The error boundary of a command: the place where a failure the user must see is shown, once,
// at the top of the command that failed. Windows run each command through guarded() instead of
// catching errors themselves; a local catch remains only where it undoes something.

#include "core/amounttext.h"
#include "data/dberror.h"

#include <utility>

namespace zentavo {

// A failed statement in the error box ("错误提示", the engine's message and the statement).
void showError(const DbError &e);
// An amount too large to write out in words: a notice with its message.
void showError(const AmountTextError &e);

// Runs command; shows a failed statement or an amount that cannot be written out, and returns
// whether the command ran through.
template <typename F> bool guarded(F &&command)
{
    try {
        std::forward<F>(command)();
        return true;
    } catch (const DbError &e) {
        showError(e);
    } catch (const AmountTextError &e) {
        showError(e);
    }
    return false;
}

} // namespace zentavo
