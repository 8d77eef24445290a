#include "startup/AppFonts.h"

#include "core/AssetPaths.h"
#include "kit/BaseStyleMixin.h"

#include <QDebug>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace AppFonts {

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
    font.setWeight(QFont::Weight(style->weightRegular));
    QGuiApplication::setFont(font);
    return loaded;
}

} // namespace AppFonts
