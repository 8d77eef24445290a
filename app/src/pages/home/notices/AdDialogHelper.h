#pragma once

#include <QCoroTask>
#include <QString>

// The banner dialog: when to fetch the banners and whether to show them.
//
// `initAdsDialog` runs on every change of the housekeeping tick and fetches at the 1st, 3rd, 4th,
// 6th, 7th, … call of the run (the count wraps to 0 at every third), never while a start or stop
// of the node is under way or while the dialog is open. The fetched list replaces the stored one
// ("localDataKey"); the dialog opens when
// - the list changed and the stored one was empty: once a run (the first chance);
// - the list changed and the stored one held a banner of the interface language;
// - the list is unchanged: once a run, unless the member ticked "Not displayed"
//   ("userConfirmedKey") when closing it last.
// A stored list that cannot be read as a list counts as empty.
// From a fetch until the dialog is decided (or, when it opens, until it is closed) the banners
// count as loading (`AdsController::loadingBanner`): the update dialog waits for them.
class AdDialogHelper {
public:
    static inline const QString source = QStringLiteral("qrc:/qt/qml/Halvo/Home/notices/BannerDialog.qml");
    static inline const QString localDataKey = QStringLiteral("localDataKey");
    static inline const QString userConfirmedKey = QStringLiteral("userConfirmedKey");

    static QCoro::Task<> initAdsDialog();
    static QCoro::Task<> openAdsDialog();

    // Closes the dialog, storing the state of its "Not displayed" box (waited for).
    static QCoro::Task<> closeAdsDialog(bool dontShow);

    static int callCount() { return _callCount; }
    static bool isFirstShow() { return _isFirstShow; }
    static bool dialogOpen() { return _dialogOpen; }
    static int dialogId() { return _dialogId; }
    // Back to the values of a fresh run (tests); closes an open dialog.
    static void reset();

private:
    static int _callCount;
    static bool _isFirstShow;
    static bool _dialogOpen;
    static int _dialogId;
};
