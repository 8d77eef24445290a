#pragma once

#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The client's palette and the text styles that several pages share.
class BaseStyleMixin : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
    Q_PROPERTY(QColor yellow MEMBER yellow CONSTANT)
    Q_PROPERTY(QColor lightGrey MEMBER lightGrey CONSTANT)
    Q_PROPERTY(QColor grey MEMBER grey CONSTANT)
    Q_PROPERTY(QColor black MEMBER black CONSTANT)
    Q_PROPERTY(QColor white60 MEMBER white60 CONSTANT)
    Q_PROPERTY(QColor white10 MEMBER white10 CONSTANT)
    Q_PROPERTY(QColor darkGrey MEMBER darkGrey CONSTANT)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor card MEMBER card CONSTANT)
    Q_PROPERTY(QColor dialog MEMBER dialog CONSTANT)
    Q_PROPERTY(QColor tooltip MEMBER tooltip CONSTANT)
    // Text styles: {"color", "size"}.
    Q_PROPERTY(QVariantMap text14DefStyle READ text14DefStyle CONSTANT)
    Q_PROPERTY(QVariantMap text12Style READ text12Style CONSTANT)
    Q_PROPERTY(QVariantMap text14grayColorStyle READ text14grayColorStyle CONSTANT)
    Q_PROPERTY(QVariantMap white14Style READ white14Style CONSTANT)
    Q_PROPERTY(QVariantMap white12Style READ white12Style CONSTANT)
    Q_PROPERTY(QVariantMap white9Style READ white9Style CONSTANT)
    Q_PROPERTY(QVariantMap black14Style READ black14Style CONSTANT)
    // The divider of lists: 1 high, white at 10 %.
    Q_PROPERTY(int dividerHeight READ dividerHeight CONSTANT)
public:
    static BaseStyleMixin *instance();
    static BaseStyleMixin *create(QQmlEngine *, QJSEngine *);

    const QColor accent{0x52, 0xFF, 0x38};
    const QColor yellow{0xFF, 0xD6, 0x00};
    const QColor lightGrey{0xA0, 0xA0, 0xA9};
    const QColor grey{0x90, 0x90, 0x90};
    const QColor black{0x00, 0x00, 0x00};
    const QColor white60{0xFF, 0xFF, 0xFF, 153};
    const QColor white10{0xFF, 0xFF, 0xFF, 26};
    const QColor darkGrey{0x3B, 0x3B, 0x3B};
    const QColor background{0x0B, 0x0D, 0x0C};
    const QColor card{0x1A, 0x1D, 0x1C};
    const QColor dialog{0x18, 0x18, 0x18};
    const QColor tooltip{0x2F, 0x2F, 0x2F};

    QVariantMap text14DefStyle() const { return style(accent, 14); }
    QVariantMap text12Style() const { return style(accent, 12); }
    QVariantMap text14grayColorStyle() const { return style(grey, 14); }
    QVariantMap white14Style() const { return style(Qt::white, 14); }
    QVariantMap white12Style() const { return style(Qt::white, 12); }
    QVariantMap white9Style() const { return style(Qt::white, 9); }
    QVariantMap black14Style() const { return style(Qt::black, 14); }
    int dividerHeight() const { return 1; }

private:
    friend class ServiceRegistry; // makes the one instance of the run
    BaseStyleMixin() = default;
    static QVariantMap style(const QColor &color, int size) {
        return {{QStringLiteral("color"), color}, {QStringLiteral("size"), size}};
    }
};
