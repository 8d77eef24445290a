#pragma once

#include <QString>
#include <QtGlobal>

// Native walks of a folder tree that never follow a symbolic link or junction below the
// folder. They block, so callers run them on a worker thread.
class FolderWalk {
public:
    struct Totals {
        quint64 bytes = 0;  // sum of the sizes of the regular files
        qint64 files = 0;   // regular files
        qint64 folders = 0; // folders below the root (the root itself is not counted)
    };

    enum class Detail { CountOnly, WithSizes };

    // Walks root. Links are neither counted nor followed; entries that vanish or cannot be
    // read are skipped. A root that is itself a link to a folder is walked (the caller named
    // it). Returns false, with the reason in error, only when root cannot be opened at all.
    static bool measure(const QString &root, Detail detail, Totals &totals, QString *error);

    enum class Removal { Removed, Absent, Failed };

    // Deletes the folder root with everything in it. Links inside are removed as links: what
    // they point to is never touched, and the walk never leaves the folder (not through a
    // link, a junction or another file system mounted inside). A root that is itself a link
    // is removed as a link. A root that is a plain file is not a folder: Failed, untouched.
    static Removal removeTree(const QString &root, QString *error);
};
