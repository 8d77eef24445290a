// The identity-code check of the binding page, differential against Qt's UUID reader: a code
// is valid exactly when it is a UUID in its 36-character text form (either case) that is the
// nil UUID or has a version digit from 0 to 8 and a variant digit of 8, 9, a or b.

#include "FuzzSupport.h"

#include "services/BindingCode.h"

#include <QUuid>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QString code = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool valid = BindingCode::isValid(code);

    bool expected = false;
    if (code.size() == 36) {
        const QUuid uuid = QUuid::fromString(code);
        const bool sameText = uuid.toString(QUuid::WithoutBraces) == code.toLower();
        const QChar version = code.at(14);
        const QChar variant = code.at(19).toLower();
        expected =
            sameText && (uuid.isNull() || (version >= QLatin1Char('0') && version <= QLatin1Char('8') &&
                                           QStringLiteral("89ab").contains(variant)));
    }
    FUZZ_CHECK(valid == expected, "the check agrees with the UUID reader");
    if (valid)
        FUZZ_CHECK(code.size() <= BindingCode::maxLength, "a valid code fits the field");
    return 0;
}
