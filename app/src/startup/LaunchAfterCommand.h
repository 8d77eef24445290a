#pragma once

#include <QCoroTask>

// Start-up steps that run after the first frame, while the splash screen shows.
class LaunchAfterCommand {
public:
    static QCoro::Task<> setUp();
};
