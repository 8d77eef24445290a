#include "startup/AppFonts.h"

#include "core/AssetPaths.h"
#include "kit/BaseStyleMixin.h"

#include <QDebug>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QStringList>

namespace AppFonts {

namespace {

// The colour emoji face: the system's Noto Color Emoji file (Debian's fonts-noto-color-emoji) is
// added like the text faces, so that it is there even when the desktop's font configuration does
// not offer it; otherwise a colour face the system already has. "" when there is none.
QString installEmoji() {
    const QString file = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                QStringLiteral("fonts/truetype/noto/NotoColorEmoji.ttf"));
    if (!file.isEmpty()) {
        const int id = QFontDatabase::addApplicationFont(file);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            return families.first();
        qWarning().noquote() << "the emoji face could not be loaded:" << file;
    }
    for (const QString &family : {QStringLiteral("Noto Color Emoji"), QStringLiteral("Segoe UI Emoji"),
                                  QStringLiteral("Apple Color Emoji")}) {
        if (QFontDatabase::hasFamily(family))
            return family;
    }
    qWarning().noquote() << "no colour emoji face: emoji are drawn by whatever face has them";
    return {};
}

} // namespace

int install() {
    const QStringList faces{QStringLiteral("Regular"), QStringLiteral("Medium"), QStringLiteral("Semibold"),
                            QStringLiteral("Bold")};
    int loaded = 0;
    for (const QString &face : faces) {
        const QString path = AssetPaths::asset(QStringLiteral("fonts/MiSansLatin-%1.otf").arg(face));
        if (QFontDatabase::addApplicationFont(path) < 0)
            qWarning().noquote() << "the font face could not be loaded:" << path;
        else
            ++loaded;
    }
    if (loaded == 0)
        return 0;
    const auto *style = BaseStyleMixin::instance();
    QFont font(style->fontFamily);
    // An emoji the text face lacks is drawn by the colour face before any other face is tried
    // (another face may hold a plain black-and-white one).
    const QString emoji = installEmoji();
    if (!emoji.isEmpty())
        font.setFamilies({style->fontFamily, emoji});
    font.setWeight(QFont::Weight(style->weightRegular));
    QGuiApplication::setFont(font);
    return loaded;
}

} // namespace AppFonts
