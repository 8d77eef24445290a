#pragma once

#include "bridge/EngineResults.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

// What the update view's presses do: the update itself (the browser when the network names no
// installer id, the folder when the installer is already there, otherwise the download through
// the engine with a progress dialog polled every 3 seconds), and the link to the download page.
// One state per shown view: the dialog's, or the about pane's. Polling ends when the view goes.
class UpdateAppWidgetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool polling READ polling NOTIFY pollingChanged)
    Q_PROPERTY(int pollInterval READ pollInterval WRITE setPollInterval NOTIFY pollIntervalChanged)
public:
    using ShownFn = std::function<bool()>;

    explicit UpdateAppWidgetState(QObject *parent = nullptr);
    ~UpdateAppWidgetState() override;

    // The texts of the update view: "versionName", "newVersion", "hasNewVersion", "showClose",
    // "fixedHeight" (0: as high as its content).
    static QVariantMap viewProps(bool showClose, int height);
    // The share of a download's progress: done / total (/ 1 when the total is 0),
    // between 0 and 1.
    static double progressOf(const DownloadProgress &reply);
    // The most polls a download that keeps failing gets before the browser takes over.
    static constexpr int fallbackPoll = 10;
    // The download's progress dialog, hosted by the dialog overlay.
    static inline const QString progressSource =
        QStringLiteral("qrc:/qt/qml/Halvo/Services/DownloadProgressDialog.qml");

    double progress() const { return _progress; }
    bool polling() const { return _progressTimer.isActive(); }
    int pollCount() const { return _pollCount; }
    int pollInterval() const { return _progressTimer.interval(); }
    void setPollInterval(int ms);
    // The progress dialog's id while it is open, else 0.
    int progressDialogId() const { return _progressDialog; }
    QString installerPath() const { return _path; }

    // A press of the view: "update" (the green button) or "link" (the download page).
    Q_INVOKABLE void act(const QString &action);
    QCoro::Task<> startUpdate();
    // One poll of the download (what each tick of the timer does).
    QCoro::Task<> poll();
    // The progress dialog's cancel icon: stops polling and the engine's download.
    Q_INVOKABLE void cancel();
    // Ends polling and closes the progress dialog, leaving the engine's download alone.
    void stopPolling();
    // Tells whether the view this state belongs to is still shown (true when unset).
    void setShownCheck(ShownFn shown) { _shown = std::move(shown); }
    // The view of the about pane reports itself gone.
    Q_INVOKABLE void viewGone() { stopPolling(); }

signals:
    void progressChanged();
    void pollingChanged();
    void pollIntervalChanged();

private:
    bool isShown() const { return !_shown || _shown(); }
    void setProgress(double progress);
    void openProgressDialog();
    void closeProgressDialog();
    void fallBackToBrowser(const QString &why);

    double _progress = 0;
    QTimer _progressTimer;
    QString _path;
    int _pollCount = 0;
    bool _starting = false;
    bool _polled = false;
    int _progressDialog = 0;
    ShownFn _shown;
};
