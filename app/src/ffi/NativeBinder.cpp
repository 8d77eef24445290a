/*
 * Loads the engine library as soon as a binder is built and keeps the outcome: either a loaded
 * library that the bindings resolve symbols from, or a text joining the error of each path tried.
 * A failed load throws nothing; callers check isLoaded and report loadError.
 */
#include "ffi/NativeBinder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// _bindings keeps a pointer to _library, which is declared first and so already constructed.
NativeBinder::NativeBinder(const QString &libraryName) : _bindings(&_library) {
    _loadDynamicLib(libraryName);
}

void NativeBinder::_loadDynamicLib(const QString &libraryName) {
    // The library is never unloaded: the engine's threads live until the process ends.
    _library.setLoadHints(QLibrary::PreventUnloadHint);
    // For a relative name, the executable's folder is tried first when an application object
    // exists to supply it, and the bare name after that for the system search.
    QStringList candidates;
    if (QFileInfo(libraryName).isAbsolute()) {
        candidates << libraryName;
    } else {
        if (QCoreApplication::instance() != nullptr)
            candidates << QDir(QCoreApplication::applicationDirPath()).filePath(libraryName);
        candidates << libraryName;
    }
    QStringList errors;
    for (const QString &candidate : candidates) {
        _library.setFileName(candidate);
        if (_library.load()) {
            _loaded = true;
            return;
        }
        errors << _library.errorString();
    }
    // Reached only when every candidate failed; with two candidates, both errors appear, joined by
    // "; ".
    _loadError =
        QStringLiteral("engine library %1 could not be loaded: %2").arg(libraryName, errors.join("; "));
}
