/*
 * Holds the fixed look of the client as one registry-made QObject exposed to QML as a singleton:
 * colors, corner radii, font family, face weights and pixel sizes as constant members, plus a few
 * {"color","size"} maps built on each read. Every property is CONSTANT, so QML bindings read it
 * once and no change signal exists; values change only by editing the initializers. Construction
 * goes only through ServiceRegistry, and QML reaches the same object through create.
 */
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
    Q_PROPERTY(QColor white MEMBER white CONSTANT)
    Q_PROPERTY(QColor transparent MEMBER transparent CONSTANT)
    // Text on the dark surfaces, from the strongest to the faintest.
    Q_PROPERTY(QColor textPrimary MEMBER textPrimary CONSTANT)
    Q_PROPERTY(QColor textLight MEMBER textLight CONSTANT)
    Q_PROPERTY(QColor textBody MEMBER textBody CONSTANT)
    Q_PROPERTY(QColor textSecondary MEMBER textSecondary CONSTANT)
    Q_PROPERTY(QColor textHint MEMBER textHint CONSTANT)
    Q_PROPERTY(QColor errorText MEMBER errorText CONSTANT)
    Q_PROPERTY(QColor danger MEMBER danger CONSTANT)
    // The accent green laid over the dark surfaces.
    Q_PROPERTY(QColor accentLight MEMBER accentLight CONSTANT)
    Q_PROPERTY(QColor accentFaint MEMBER accentFaint CONSTANT)
    Q_PROPERTY(QColor accentSoft MEMBER accentSoft CONSTANT)
    Q_PROPERTY(QColor accentLine MEMBER accentLine CONSTANT)
    // Surfaces and lines.
    Q_PROPERTY(QColor panel MEMBER panel CONSTANT)
    Q_PROPERTY(QColor chip MEMBER chip CONSTANT)
    Q_PROPERTY(QColor chipHover MEMBER chipHover CONSTANT)
    Q_PROPERTY(QColor cardBorder MEMBER cardBorder CONSTANT)
    Q_PROPERTY(QColor divider MEMBER divider CONSTANT)
    Q_PROPERTY(QColor hoverFill MEMBER hoverFill CONSTANT)
    Q_PROPERTY(QColor scrim MEMBER scrim CONSTANT)
    Q_PROPERTY(QColor gridLine MEMBER gridLine CONSTANT)
    Q_PROPERTY(QColor gridLineStrong MEMBER gridLineStrong CONSTANT)
    // The levels of log entries: info, warning, error.
    Q_PROPERTY(QColor logInfo MEMBER logInfo CONSTANT)
    Q_PROPERTY(QColor logWarning MEMBER logWarning CONSTANT)
    Q_PROPERTY(QColor logError MEMBER logError CONSTANT)
    // Corner radii.
    Q_PROPERTY(int largeCardRadius MEMBER largeCardRadius CONSTANT)
    Q_PROPERTY(int cardRadius MEMBER cardRadius CONSTANT)
    Q_PROPERTY(int itemRadius MEMBER itemRadius CONSTANT)
    Q_PROPERTY(int smallRadius MEMBER smallRadius CONSTANT)
    Q_PROPERTY(int tooltipRadius MEMBER tooltipRadius CONSTANT)
    Q_PROPERTY(int chipRadius MEMBER chipRadius CONSTANT)
    Q_PROPERTY(int pillRadius MEMBER pillRadius CONSTANT)
    // The text font: its family and the weights of its shipped faces (they are not the
    // 400/500/600/700 steps, so asking for Font.Medium would pick the next face up).
    Q_PROPERTY(QString fontFamily MEMBER fontFamily CONSTANT)
    Q_PROPERTY(int weightRegular MEMBER weightRegular CONSTANT)
    Q_PROPERTY(int weightMedium MEMBER weightMedium CONSTANT)
    Q_PROPERTY(int weightSemibold MEMBER weightSemibold CONSTANT)
    Q_PROPERTY(int weightBold MEMBER weightBold CONSTANT)
    // Font sizes in pixels.
    Q_PROPERTY(int fontTiny MEMBER fontTiny CONSTANT)
    Q_PROPERTY(int fontCaption MEMBER fontCaption CONSTANT)
    Q_PROPERTY(int fontSmall MEMBER fontSmall CONSTANT)
    Q_PROPERTY(int fontNote MEMBER fontNote CONSTANT)
    Q_PROPERTY(int fontBody MEMBER fontBody CONSTANT)
    Q_PROPERTY(int fontBodyLarge MEMBER fontBodyLarge CONSTANT)
    Q_PROPERTY(int fontTitle MEMBER fontTitle CONSTANT)
    Q_PROPERTY(int fontHeading MEMBER fontHeading CONSTANT)
    Q_PROPERTY(int fontHeadingLarge MEMBER fontHeadingLarge CONSTANT)
    Q_PROPERTY(int fontDisplay MEMBER fontDisplay CONSTANT)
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
    // The object kept by ServiceRegistry; the same pointer C++ code and QML's create use.
    static BaseStyleMixin *instance();
    // The QML engine's factory: it hands out the registry's object through kitSingleton, so QML
    // and C++ read one palette.
    static BaseStyleMixin *create(QQmlEngine *, QJSEngine *);

    // Colors are red, green, blue and, where given, alpha from 0 to 255; without alpha a color is
    // opaque.
    const QColor accent{0x52, 0xFF, 0x38};
    const QColor yellow{0xFF, 0xD6, 0x00};
    const QColor lightGrey{0xA0, 0xA0, 0xA9};
    const QColor grey{0x90, 0x90, 0x90};
    const QColor black{0x00, 0x00, 0x00};
    // Alpha 153 of 255 is 60 % white; white10's 26 of 255 is about 10 %.
    const QColor white60{0xFF, 0xFF, 0xFF, 153};
    const QColor white10{0xFF, 0xFF, 0xFF, 26};
    const QColor darkGrey{0x3B, 0x3B, 0x3B};
    const QColor background{0x0B, 0x0D, 0x0C};
    const QColor card{0x1A, 0x1D, 0x1C};
    const QColor dialog{0x18, 0x18, 0x18};
    const QColor tooltip{0x2F, 0x2F, 0x2F};
    const QColor white{0xFF, 0xFF, 0xFF};
    const QColor transparent{0, 0, 0, 0};

    const QColor textPrimary{0xFF, 0xFF, 0xFF};
    const QColor textLight{0xC9, 0xCE, 0xCB};
    // Alpha 191 of 255 is about 75 %; textHint below uses 89, about 35 %.
    const QColor textBody{0xFF, 0xFF, 0xFF, 191};
    // Copies white60, which works because white60 is declared earlier: members are initialized in
    // declaration order, so moving this line above white60 would copy a color not yet built.
    const QColor textSecondary = white60;
    const QColor textHint{0xFF, 0xFF, 0xFF, 89};
    const QColor errorText{0xFF, 0x6B, 0x5E};
    const QColor danger{0xFF, 0x3B, 0x30};

    const QColor accentLight{0xD4, 0xFF, 0xC7};
    // The same green as accent at alphas 20, 36 and 77, about 8, 14 and 30 %, from the faintest
    // fill to the line.
    const QColor accentFaint{0x52, 0xFF, 0x38, 20};
    const QColor accentSoft{0x52, 0xFF, 0x38, 36};
    const QColor accentLine{0x52, 0xFF, 0x38, 77};

    const QColor panel{0x11, 0x14, 0x12};
    const QColor chip{0x2C, 0x31, 0x2E};
    const QColor chipHover{0x3A, 0x40, 0x3C};
    // The borders, divider and hover fill are white at alphas 15 and 20 (about 6 and 8 %), so they
    // lighten whatever surface lies below; scrim is black at 204, which is 80 %.
    const QColor cardBorder{0xFF, 0xFF, 0xFF, 15};
    const QColor divider{0xFF, 0xFF, 0xFF, 20};
    const QColor hoverFill{0xFF, 0xFF, 0xFF, 15};
    const QColor scrim{0x00, 0x00, 0x00, 204};
    const QColor gridLine{0x1F, 0x24, 0x21};
    const QColor gridLineStrong{0x2E, 0x34, 0x30};

    const QColor logInfo{0x4D, 0xA3, 0xFF};
    const QColor logWarning{0xFF, 0x9F, 0x0A};
    const QColor logError{0xFF, 0x45, 0x3A};

    const int largeCardRadius = 20;
    const int cardRadius = 16;
    const int itemRadius = 12;
    const int smallRadius = 10;
    const int tooltipRadius = 8;
    const int chipRadius = 6;
    const int pillRadius = 40;

    const QString fontFamily = QStringLiteral("MiSans Latin");
    const int weightRegular = 330;
    const int weightMedium = 380;
    const int weightSemibold = 520;
    const int weightBold = 630;

    const int fontTiny = 10;
    const int fontCaption = 11;
    const int fontSmall = 12;
    const int fontNote = 13;
    const int fontBody = 14;
    const int fontBodyLarge = 15;
    const int fontTitle = 16;
    const int fontHeading = 18;
    const int fontHeadingLarge = 20;
    const int fontDisplay = 22;

    // Despite the names, text14DefStyle and text12Style use the accent green and
    // text14grayColorStyle the opaque grey; only the white and black styles use Qt's standard
    // colors, which equal the white and black members.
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
    // Private so the registry's object is the only one; QML never constructs it, because create
    // returns that object.
    BaseStyleMixin() = default;
    // Builds a new map on every call, so each property read gets its own copy; the QColor goes in
    // as a QVariant that QML sees as a color.
    static QVariantMap style(const QColor &color, int size) {
        return {{QStringLiteral("color"), color}, {QStringLiteral("size"), size}};
    }
};
