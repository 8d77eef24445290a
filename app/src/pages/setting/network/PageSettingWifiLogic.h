#pragma once

#include "pages/setting/network/PageSettingWifiState.h"
#include "services/PageLogic.h"

#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

class DaemonBridge;

// The network pane: speed limits (MB/s) and traffic caps (GB) of the node, each group behind
// a switch; 0 in the configuration is no limit. An edited entry is checked against its bounds
// 2 seconds after each change (the entry that had the focus last); Save checks all four, asks
// for confirmation, writes the configuration and restarts the node (starts it when it was
// stopped).
class PageSettingWifiLogic : public PageLogic<PageSettingWifiState> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(PageSettingWifiState *pageState READ pageState CONSTANT)
public:
    explicit PageSettingWifiLogic(QObject *parent);
    ~PageSettingWifiLogic() override;

    static PageSettingWifiLogic *create(QQmlEngine *, QJSEngine *) {
        return registeredPageLogic<PageSettingWifiLogic>();
    }

    // The pane was built: fill it from the configuration.
    Q_INVOKABLE void onReady();
    // Fills the switches and entries from the node configuration.
    Q_INVOKABLE void setData();

    // The member changed the text of an entry: keeps its ASCII digits without leading zeros
    // (at most `maxDigits`), stores that and schedules its check. Returns the text kept.
    Q_INVOKABLE QString editEntry(int which, const QString &text);
    // An entry got the focus.
    Q_INVOKABLE void focusEntry(int which);
    // The delayed check of the entry named by the focus tag.
    Q_INVOKABLE void inputHandle();
    // A switch moved: kind 1 the speed group, kind 2 the volume group.
    Q_INVOKABLE void clearData(int kind, bool value);
    // True when an entry (read as a whole number, 0 when empty) differs from the configuration.
    Q_INVOKABLE bool isChange() const;
    // "Confirm modifications".
    Q_INVOKABLE void onSubMit(QObject *context);

    // Sets the four values, writes the configuration and restarts the node; the success sheet
    // follows once it runs and is online again.
    // Asks the member to confirm the restart, then saves the four values (up, down, up volume,
    // down volume).
    QCoro::Task<> confirmThenSave(QPointer<QObject> context, std::array<qint64, 4> values);
    QCoro::Task<> onChangeNetWifiValue(QPointer<QObject> context, qint64 up, qint64 down, qint64 upVolume,
                                       qint64 downVolume);
    // Sets and writes the four limits: the change of onChangeNetWifiValue's action on the node.
    QCoro::Task<bool> _writeLimits(QPointer<QObject> context, qint64 up, qint64 down, qint64 upVolume,
                                   qint64 downVolume);

    bool isSubmitting() const { return _isSubmitting; }

    static QString sanitize(const QString &text);
    static constexpr int maxDigits = 6;
    // The delay of an entry's check after a change, in milliseconds.
    static constexpr int checkDelayMs = 2000;

private:
    struct Bounds {
        int min;
        int max;
        const char *belowKey;
        const char *aboveKey;
    };
    static Bounds boundsOf(int which);
    // The configured value of an entry; nothing when the key is missing or not an integer.
    std::optional<qint64> configured(int which) const;
    // Shows the bound's tip of an entry out of bounds; the bound it passed, or nothing.
    std::optional<int> tipOutOfBounds(int which);
    void _resetSubmittingState() { _isSubmitting = false; }

    DaemonBridge *dBridge() const;

    bool _isSubmitting = false;
};
