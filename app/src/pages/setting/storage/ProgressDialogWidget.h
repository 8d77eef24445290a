#pragma once

#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "pages/setting/storage/MigrationMeasure.h"
#include "platform/FolderWalk.h"

#include <functional>
#include <memory>
#include <optional>

// The migration's progress dialog: what it shows (the two paths, the size, the status with the
// share copied, the items left, the speed and the estimate) lives here and reaches the view
// through the dialog host's props; the view's presses come back as actions ("start", "retry",
// "cancel", "done"). The copy itself is run by the storage migration; the dialog measures the
// target folder while it runs and learns the copy's checked end from `copyEnded`.
//
// The target is measured on a worker thread (MigrationMeasure walks it and turns each walk into
// the share, the speed and the time left), and never more often than keeps that walk under
// a small share of the elapsed time, so a large tree costs a bounded amount of CPU. The old
// folder's figures come from the migration's one walk of it (the node is stopped, so they hold
// for the whole move); the dialog walks the old folder itself only when it is given none. With
// the old folder's subtrees, a folder of the copy found complete is not walked again: its
// figures are the old folder's, so each walk reads only what the copy is still writing.
class ProgressDialogWidget : public QObject {
    Q_OBJECT
public:
    enum Status { Ready = 0, Copying = 1, Copied = 2, Failed = 3, Closed = 4, Stopped = 6, Restart = 100 };

    struct Callbacks {
        std::function<void(int)> onStatus;
        std::function<void()> onStart;
        std::function<void()> onRetry;
    };

    ProgressDialogWidget(QString oldPath, QString targetPath, double sizeGB, Callbacks callbacks,
                         std::optional<FolderWalk::Totals> source = std::nullopt, QObject *parent = nullptr,
                         std::shared_ptr<const FolderWalk::Subtrees> sourceSubtrees = nullptr);
    ~ProgressDialogWidget() override;

    // Opens the dialog (modal, not closed by a tap outside) and starts measuring the old folder.
    void open();
    // The copy ended: Copied (complete and checked), Failed or Stopped.
    void copyEnded(int status);
    // Closes the dialog without reporting anything.
    void close();

    int dialogId() const { return _dialogId; }
    int status() const { return _status; }
    double progress() const { return _progress; }
    qint64 totalItems() const { return _totalItems; }
    qint64 copiedItems() const { return _copiedItems; }
    QString speedText() const { return _speedText; }
    QString etaText() const { return _etaText; }
    // Walks of the target made so far (the benchmark reads it).
    int samples() const { return _samples; }
    // CPU time the progress has cost so far: the walks of the target (their worker thread's time)
    // and the handling of their results and the dialog's updates on this thread (the benchmark
    // reads it).
    double progressCpuSeconds() const { return _progressCpu; }

    // A press of the view.
    void act(const QString &action);
    void startCopy();
    void onReMigrate();
    void onKill();
    void onCloseApp();

    // Shortest pause between two walks of the target, and the share of time they may take.
    // The dialog's view, hosted by the dialog overlay.
    static inline const QString source =
        QStringLiteral("qrc:/qt/qml/Halvo/Setting/storage/MigrationProgressDialog.qml");
    static constexpr int tickMs = 1000;
    static constexpr int walkBudgetDivisor = 50;
    static constexpr int maxSampleGapMs = 4000;

signals:
    void changed();

private:
    // Asks whether to stop the copy, and stops it when the member confirms.
    QCoro::Task<> confirmKill();
    QCoro::Task<> getFindFileCountAndSize();
    QCoro::Task<> sample();
    void applySample(const MigrationMeasure::TargetWalk &measured);
    void tick();
    void publish();
    void report(int status);

    QString _oldPath;
    QString _targetPath;
    double _sizeGB = 0;
    Callbacks _callbacks;
    std::optional<FolderWalk::Totals> _source;
    std::shared_ptr<const FolderWalk::Subtrees> _sourceSubtrees;
    // Folders of the target found complete by the walks of this copy (a retry starts afresh).
    std::shared_ptr<FolderWalk::Complete> _complete = std::make_shared<FolderWalk::Complete>();
    int _dialogId = 0;
    int _confirmId = 0;

    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _nextSampleAt = 0;
    bool _sampling = false;
    int _samples = 0;
    double _progressCpu = 0;

    quint64 _totalBytes = 0;
    double _progress = 0;
    quint64 _copied = 0;
    quint64 _baseBytes = 0; // bytes already in the target when this copy (or retry) began
    qint64 _rateStartMs = 0;
    QString _speedText;
    QString _etaText;
    qint64 _totalItems = 0;
    qint64 _copiedItems = 0;
    int _status = Ready;
};
