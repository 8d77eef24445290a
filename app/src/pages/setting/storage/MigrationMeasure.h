#pragma once

#include <QCoroTask>
#include <QString>
#include <QtGlobal>

#include "platform/FolderWalk.h"

#include <memory>
#include <optional>

// How much a storage move has to copy and how far it has got. The old folder is walked once,
// while the node is stopped, and its figures serve the dialog's totals, the size in the record
// and the check after the copy; the target is walked while the copy runs (skipping folders
// already complete), and each walk gives the share copied, the speed and the time left. The
// walks block, so each runs on a worker thread.
class MigrationMeasure {
public:
    static constexpr double GiB = 1073741824.0;
    static constexpr double MiB = 1048576.0;

    // One walk of the old folder, with each folder's own figures.
    struct SourceWalk {
        bool ok = false;
        FolderWalk::Totals totals;
        std::shared_ptr<const FolderWalk::Subtrees> subtrees;
    };
    static QCoro::Task<SourceWalk> walkSource(QString source);

    // The copy is complete when the target holds as many files, folders and bytes as the
    // source: a full walk of the target, whatever the progress walks found earlier.
    struct CopyCheck {
        bool same = false;
        QString detail;
        double cpuSeconds = 0; // the walk's thread CPU
    };
    static QCoro::Task<CopyCheck> checkCopy(FolderWalk::Totals from, QString target);

    // One walk of the target while it is copied. With the old folder's subtrees, folders found
    // complete are not walked again (they join `complete`); without, a plain walk of `path`.
    struct TargetWalk {
        bool ok = false;
        quint64 bytes = 0;
        qint64 items = 0;
        qint64 elapsedMs = 0;
        double cpuSeconds = 0; // the walk's thread CPU
    };
    static QCoro::Task<TargetWalk> walkTarget(QString path,
                                              std::shared_ptr<const FolderWalk::Subtrees> source,
                                              std::shared_ptr<FolderWalk::Complete> complete);

    // What the dialog shows after a walk of the target: the share copied (never full before the
    // copy has ended and been checked), the speed since `baseBytes` were there `seconds` ago,
    // and the time left at that speed; with nothing added yet the speed is "0.00 M/s" and the
    // time left stays what it was (no value).
    struct Pace {
        double progress = 0;
        QString speedText;
        std::optional<QString> etaText;
    };
    static Pace pace(quint64 copiedBytes, quint64 baseBytes, double expectedBytes, double seconds);

    // The size a successful move's record shows: small moves show none.
    static QString movedSize(double sizeGB);

    // The old folder's figures, kept from the walk made when the dialog opened.
    void keep(const QString &path, const SourceWalk &walk, bool whileStopped);
    // True when the kept figures hold for a copy of `path` now: taken from it while the node was
    // stopped (a running node changes them).
    bool holdsFor(const QString &path) const;
    std::optional<FolderWalk::Totals> totals() const { return _totals; }
    std::shared_ptr<const FolderWalk::Subtrees> subtrees() const { return _subtrees; }

private:
    QString _path;
    std::optional<FolderWalk::Totals> _totals;
    // Its folders' own figures, which let the progress skip folders of the copy already complete.
    std::shared_ptr<const FolderWalk::Subtrees> _subtrees;
    bool _whileStopped = false;
};
