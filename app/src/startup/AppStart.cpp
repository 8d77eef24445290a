#include "startup/AppStart.h"

#include "startup/AppWiring.h"
#include "startup/LaunchBeforeCommand.h"
#include "startup/StateMyApp.h"
#include "store/HiveUtils.h"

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
