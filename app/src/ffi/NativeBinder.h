#pragma once

#include "ffi/Nativel2Bindings.h"

#include <QLibrary>
#include <QString>

// Loads the engine library once and holds its bindings. Only the engine worker uses it.
class NativeBinder {
public:
    // `libraryName` is a plain name ("nodecore") looked up beside the executable first and
    // then by the system's library search, or an absolute path.
    explicit NativeBinder(const QString &libraryName);
    NativeBinder(const NativeBinder &) = delete;
    NativeBinder &operator=(const NativeBinder &) = delete;

    bool isLoaded() const { return _loaded; }
    QString loadError() const { return _loadError; }
    Nativel2Bindings &bindings() { return _bindings; }

private:
    void _loadDynamicLib(const QString &libraryName);

    QLibrary _library;
    bool _loaded = false;
    QString _loadError;
    Nativel2Bindings _bindings;
};
