// The rich-text decoder of the notices and messages: any text decodes into pieces, and the
// styled text made of them shows each piece's text escaped, so no mark-up of a piece reaches
// the text view.

#include "FuzzSupport.h"

#include "kit/RichTxtDecodeManager.h"

#include <QColor>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<RichTextData> pieces = RichTxtDecodeManager::decodeRichTxt(text);
    for (const RichTextData &piece : pieces) {
        FUZZ_CHECK(piece.type == RichTextData::plain || piece.type == RichTextData::marked, "a known kind");
        if (piece.fontSize)
            FUZZ_CHECK(std::isfinite(*piece.fontSize), "a font size is a finite number");
        if (piece.color)
            FUZZ_CHECK(piece.color->isValid(), "a colour is valid");
        (void)piece.toJson();
    }
    const QString styled = RichTxtDecodeManager::toStyledText(pieces, QColor(Qt::white), 10);
    // The same pieces with every character that is not a blank or a line break replaced by a
    // letter give the same mark-up: no text of a piece adds a tag.
    QList<RichTextData> letters = pieces;
    for (RichTextData &piece : letters)
        for (QChar &c : piece.msg)
            if (c != QLatin1Char(' ') && c != QLatin1Char('\n'))
                c = QLatin1Char('x');
    const QString plain = RichTxtDecodeManager::toStyledText(letters, QColor(Qt::white), 10);
    FUZZ_CHECK(styled.count(QLatin1Char('<')) == plain.count(QLatin1Char('<')) &&
                   styled.count(QLatin1Char('>')) == plain.count(QLatin1Char('>')),
               "each piece's text is shown escaped");
    FUZZ_CHECK(RichTxtDecodeManager::decodeRichTxt(text) == pieces, "decoding is the same every time");
    return 0;
}
