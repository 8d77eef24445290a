#pragma once

#include <QString>
#include <QtGlobal>

#include <string>
#include <unordered_map>
#include <unordered_set>

// Native walks of a folder tree that never follow a symbolic link or junction below the
// folder. They block, so callers run them on a worker thread.
class FolderWalk {
public:
    struct Totals {
        quint64 bytes = 0;  // sum of the sizes of the regular files
        qint64 files = 0;   // regular files
        qint64 folders = 0; // folders below the root (the root itself is not counted)
        bool operator==(const Totals &) const = default;
    };

    // The figures of each folder's own subtree, by its path relative to the root ("" is the
    // root, names joined with '/'); folders more than subtreeDepth levels down are not listed.
    using Subtrees = std::unordered_map<std::string, Totals>;
    // Folders of a copy found complete: they hold exactly what their source holds.
    using Complete = std::unordered_set<std::string>;
    static constexpr int subtreeDepth = 4;

    enum class Detail { CountOnly, WithSizes };

    // Walks root. Links are neither counted nor followed; entries that vanish or cannot be
    // read are skipped. A root that is itself a link to a folder is walked (the caller named
    // it). Returns false, with the reason in error, only when root cannot be opened at all.
    // With subtrees, each folder's figures are recorded there too.
    static bool measure(const QString &root, Detail detail, Totals &totals, QString *error,
                        Subtrees *subtrees = nullptr);

    // Walks root, a copy being made of the folder whose subtrees are `source`, with sizes. A
    // folder listed in `complete` is not entered: its figures are the source's. A walked folder
    // whose figures equal its source's joins `complete`, as a copy only adds and never comes
    // back to a folder it has finished, so later walks of a growing copy read only what is
    // still changing. Returns false as measure does.
    static bool measureCopy(const QString &root, const Subtrees &source, Complete &complete, Totals &totals,
                            QString *error);

    enum class Removal { Removed, Absent, Failed };

    // Deletes the folder root with everything in it. Links inside are removed as links: what
    // they point to is never touched, and the walk never leaves the folder (not through a
    // link, a junction or another file system mounted inside). A root that is itself a link
    // is removed as a link. A root that is a plain file is not a folder: Failed, untouched.
    static Removal removeTree(const QString &root, QString *error);
};
