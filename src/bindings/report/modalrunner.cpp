/*
 * Routes each modal dialog through the function set by install() when one is set, and otherwise
 * through QDialog::exec().
 */
#include "bindings/report/modalrunner.h"

#include <QDialog>

namespace zentavo {

namespace {
ModalRunner::Function &installed() {
    static ModalRunner::Function f;
    return f;
}
} // namespace

void ModalRunner::install(Function f) {
    installed() = std::move(f);
}

int ModalRunner::run(QDialog &dialog) {
    if (installed())
        return installed()(dialog);
    return dialog.exec();
}

} // namespace zentavo
