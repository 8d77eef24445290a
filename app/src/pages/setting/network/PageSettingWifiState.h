#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the network pane shows: the two switches, the texts of the four entries (digits only,
// no leading zero; empty means no limit), which entry had the focus last, and the bounds of
// the entries. The pane's logic fills it from the node configuration.
class PageSettingWifiState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The network pane's logic makes its state.")
    Q_PROPERTY(bool throttlingOn READ throttlingOn WRITE setThrottlingOn NOTIFY throttlingOnChanged)
    Q_PROPERTY(bool volumeLimitOn READ volumeLimitOn WRITE setVolumeLimitOn NOTIFY volumeLimitOnChanged)
    Q_PROPERTY(QString maxUpStep READ maxUpStep NOTIFY entriesChanged)
    Q_PROPERTY(QString maxDownStep READ maxDownStep NOTIFY entriesChanged)
    Q_PROPERTY(QString maxUpFlow READ maxUpFlow NOTIFY entriesChanged)
    Q_PROPERTY(QString maxDownFlow READ maxDownFlow NOTIFY entriesChanged)
    Q_PROPERTY(QString focusTag READ focusTag NOTIFY focusTagChanged)
    Q_PROPERTY(int minSpeed MEMBER minSpeed CONSTANT)
    Q_PROPERTY(int maxSpeed MEMBER maxSpeed CONSTANT)
    Q_PROPERTY(int minVolume MEMBER minVolume CONSTANT)
    Q_PROPERTY(int maxVolume MEMBER maxVolume CONSTANT)
public:
    // The four entries, in the order they are checked and saved.
    enum Entry { UpStep = 0, DownStep = 1, UpFlow = 2, DownFlow = 3 };
    Q_ENUM(Entry)

    explicit PageSettingWifiState(QObject *parent = nullptr) : QObject(parent) {}

    // Speeds in whole MB/s, volumes in whole GB; both bounds are allowed values.
    static constexpr int minSpeed = 10;
    static constexpr int maxSpeed = 1024;
    static constexpr int minVolume = 50;
    static constexpr int maxVolume = 1024;

    bool throttlingOn() const { return _throttlingOn; }
    void setThrottlingOn(bool on);
    bool volumeLimitOn() const { return _volumeLimitOn; }
    void setVolumeLimitOn(bool on);

    QString maxUpStep() const { return _texts[UpStep]; }
    QString maxDownStep() const { return _texts[DownStep]; }
    QString maxUpFlow() const { return _texts[UpFlow]; }
    QString maxDownFlow() const { return _texts[DownFlow]; }
    Q_INVOKABLE QString entry(int which) const;
    void setEntry(int which, const QString &text);

    // The name of the focus node of the entry that had the focus last, or empty.
    QString focusTag() const { return _focusTag; }
    void setFocusTag(const QString &tag);

    // "maxUpStepFocusNode", … : the names focusTag takes.
    static QString focusNodeName(int which);
    // The entry a focus tag names, or -1.
    static int entryOfFocusTag(const QString &tag);

signals:
    void throttlingOnChanged();
    void volumeLimitOnChanged();
    void entriesChanged();
    void focusTagChanged();

private:
    bool _throttlingOn = false;
    bool _volumeLimitOn = false;
    QString _texts[4];
    QString _focusTag;
};
