#pragma once

#include "kit/RichTextData.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Reads the small rich-text mark-up of server texts: "[#" optional attributes "<color=RRGGBB,
// fontSize=14>", the piece's text, "#]". Everything outside marked pieces is plain text.
class RichTxtDecodeManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static RichTxtDecodeManager *instance();
    static RichTxtDecodeManager *create(QQmlEngine *, QJSEngine *);

    static QList<RichTextData> decodeRichTxt(const QString &text);
    // The pieces as one styled text for a text view: each piece in its colour (`defaultColor`
    // when none) and size (`defaultSize` when none). The texts are escaped, so mark-up inside
    // them is shown as written.
    static QString toStyledText(const QList<RichTextData> &pieces, const QColor &defaultColor,
                                double defaultSize);

    // From views: the pieces as maps, and the styled text (white, size 10 by default).
    Q_INVOKABLE QVariantList decode(const QString &text) const;
    Q_INVOKABLE QString styledText(const QString &text) const;

private:
    friend class ServiceRegistry; // makes the one instance of the run
    RichTxtDecodeManager() = default;
};
