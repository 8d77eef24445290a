/*
 * Turns server text with "[#…#]" marks into plain and marked pieces, and turns pieces into styled
 * HTML spans. decodeRichTxt cuts the text at the marks, markedPiece separates a mark's optional
 * "<…>" attributes from its text, and readAttributes fills in colour and size. decode and
 * styledText give views both steps through the one registry-made instance.
 */
#include "kit/RichTxtDecodeManager.h"

#include "core/ServiceRegistry.h"

#include "kit/KitSingleton.h"

namespace {

const QString openMark = QStringLiteral("[#");
const QString closeMark = QStringLiteral("#]");

// Items are comma-separated "name=value" pairs. An item without "=", an unknown name or an
// unreadable value is skipped, and a later item with the same name overwrites an earlier one.
void readAttributes(const QString &attributes, RichTextData &piece) {
    const QStringList items = attributes.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString name = item.left(equals).trimmed();
        QString value = item.mid(equals + 1).trimmed();
        if (name == QLatin1String("color")) {
            if (value.startsWith(QLatin1Char('#')))
                value = value.mid(1);
            bool ok = false;
            const uint rgb = value.toUInt(&ok, 16);
            // Six hex digits are RRGGBB and made opaque. Eight are read as AARRGGBB, so "80FF0000"
            // is half-transparent red. Any other length leaves the colour unset.
            if (ok && value.size() == 6)
                piece.color = QColor::fromRgb(QRgb(0xFF000000u | rgb));
            else if (ok && value.size() == 8)
                piece.color = QColor::fromRgba(QRgb(rgb));
        } else if (name == QLatin1String("fontSize")) {
            bool ok = false;
            // Only whole numbers count: "14.5" fails toInt and leaves the size unset.
            const int size = value.toInt(&ok);
            if (ok)
                piece.fontSize = size;
        }
    }
}

RichTextData markedPiece(const QString &whole) {
    // whole runs from "[#" to "#]" inclusive.
    const QString inner = whole.mid(openMark.size(), whole.size() - openMark.size() - closeMark.size());
    RichTextData piece;
    piece.type = RichTextData::marked;
    // Without a leading "<" and a later ">", the whole inner text, "<" included, is the message.
    // Example: "[#<color=FF0000>Hi#]" gives attributes "color=FF0000" and message "Hi".
    const qsizetype end = inner.indexOf(QLatin1Char('>'));
    if (inner.startsWith(QLatin1Char('<')) && end > 0) {
        readAttributes(inner.mid(1, end - 1), piece);
        piece.msg = inner.mid(end + 1);
    } else {
        piece.msg = inner;
    }
    return piece;
}

RichTextData plainPiece(const QString &text) {
    RichTextData piece;
    piece.msg = text;
    return piece;
}

} // namespace

// A missing value becomes a null variant rather than being left out, so every map carries all four
// keys.
QVariantMap RichTextData::toJson() const {
    return {
        {QStringLiteral("type"), type},
        {QStringLiteral("msg"), msg},
        {QStringLiteral("color"), color ? QVariant(*color) : QVariant::fromValue(nullptr)},
        {QStringLiteral("fontSize"), fontSize ? QVariant(*fontSize) : QVariant::fromValue(nullptr)},
    };
}

RichTxtDecodeManager *RichTxtDecodeManager::instance() {
    return &ServiceRegistry::instance<RichTxtDecodeManager>();
}

RichTxtDecodeManager *RichTxtDecodeManager::create(QQmlEngine *, QJSEngine *) {
    return kitSingleton(instance());
}

QList<RichTextData> RichTxtDecodeManager::decodeRichTxt(const QString &text) {
    // Empty text, or text lacking either mark, becomes exactly one plain piece; every path returns
    // a non-empty list.
    if (text.isEmpty() || !text.contains(openMark) || !text.contains(closeMark))
        return {plainPiece(text)};
    QList<RichTextData> pieces;
    QString rest = text;
    const qsizetype marks = text.count(openMark);
    for (qsizetype i = 0; i < marks && !rest.isEmpty(); ++i) {
        const qsizetype start = rest.indexOf(openMark);
        if (start < 0)
            break;
        // The close is searched only after the opening mark, so "[#]" does not count as opened and
        // closed, and a nested "[#" stays in the first piece's text. Example: "Pay
        // [#<color=FF0000>now#] please" gives plain "Pay ", red "now" and plain " please".
        const qsizetype end = rest.indexOf(closeMark, start + openMark.size());
        if (end < 0)
            break; // an opening without its closing mark stays plain text
        if (start > 0)
            pieces.append(plainPiece(rest.left(start)));
        pieces.append(markedPiece(rest.mid(start, end + closeMark.size() - start)));
        rest = rest.mid(end + closeMark.size());
    }
    if (!rest.isEmpty())
        pieces.append(plainPiece(rest));
    return pieces;
}

QString RichTxtDecodeManager::toStyledText(const QList<RichTextData> &pieces, const QColor &defaultColor,
                                           double defaultSize) {
    QString html;
    bool afterBlank = true; // a blank at the very start would be dropped too
    for (const RichTextData &piece : pieces) {
        const QColor color = piece.color.value_or(defaultColor);
        const double size = piece.fontSize.value_or(defaultSize);
        // Blanks are kept as written: every blank after another one is a non-breaking one.
        QString text;
        // afterBlank carries across pieces, so a blank ending one piece makes the next piece's
        // leading blank non-breaking. Example: "a  b" becomes "a &nbsp;b".
        for (const QChar c : piece.msg) {
            if (c == QLatin1Char(' ')) {
                text += afterBlank ? QStringLiteral("&nbsp;") : QStringLiteral(" ");
                afterBlank = true;
                continue;
            }
            afterBlank = false;
            if (c == QLatin1Char('\n')) {
                text += QStringLiteral("<br>");
                afterBlank = true;
            } else {
                // Each other character is escaped on its own, so a "<" in a message is shown
                // rather than parsed.
                text += QString(c).toHtmlEscaped();
            }
        }
        // An opaque colour is written as "#rrggbb"; any other is written as rgba with its four
        // 0..255 channel numbers.
        const QString colorText = color.alpha() == 255 ? color.name(QColor::HexRgb)
                                                       : QStringLiteral("rgba(%1,%2,%3,%4)")
                                                             .arg(color.red())
                                                             .arg(color.green())
                                                             .arg(color.blue())
                                                             .arg(color.alpha());
        html += QStringLiteral("<span style=\"color:%1; font-size:%2px;\">%3</span>")
                    .arg(colorText, QString::number(size), text);
    }
    return html;
}

QVariantList RichTxtDecodeManager::decode(const QString &text) const {
    QVariantList list;
    for (const RichTextData &piece : decodeRichTxt(text))
        list.append(piece.toJson());
    return list;
}

QString RichTxtDecodeManager::styledText(const QString &text) const {
    return toStyledText(decodeRichTxt(text), QColor(Qt::white), 10.0);
}
