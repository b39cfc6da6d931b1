#pragma once
// Every modal window of the report engine (preview, designer) is shown through run(). Tests
// install a function that inspects the window instead of blocking in exec().

#include <functional>

class QDialog;

namespace zentavo {

class ModalRunner {
public:
    using Function = std::function<int(QDialog &)>;
    // An empty function restores exec().
    static void install(Function f);
    static int run(QDialog &dialog);
};

} // namespace zentavo
