#include "LaunchAfterCommand.h"

QCoro::Task<> LaunchAfterCommand::setUp() {
    // The bridge manager and the language file step join here; each keeps its own guard.
    co_return;
}
