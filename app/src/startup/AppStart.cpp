#include "AppStart.h"

#include "AppWiring.h"
#include "HiveUtils.h"
#include "LaunchBeforeCommand.h"
#include "StateMyApp.h"

#include <QApplication>
#include <QDebug>

#include <exception>

namespace AppStart {

void prepare(QApplication &app) {
    StateMyApp::configureApplication(app);
    AppWiring::install();
    try {
        LaunchBeforeCommand::setUp();
    } catch (const std::exception &error) {
        qDebug().noquote() << "setUp : " << error.what();
    }
}

void finish() {
    // The history store waits on the thread pool when it closes.
    HiveUtils::close();
}

} // namespace AppStart
