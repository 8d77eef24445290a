#include "services/BindingCode.h"

#include <QRegularExpression>

bool BindingCode::isValid(const QString &code) {
    static const QString nil = QStringLiteral("00000000-0000-0000-0000-000000000000");
    // Anchored at the very end: "$" would also match before a final line break.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral(
        "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-8][0-9a-fA-F]{3}-[89abAB][0-9a-fA-F]{3}-[0-9a-fA-F]{12}")));
    return code == nil || form.match(code).hasMatch();
}

QString BindingCode::masked(const QString &secret) {
    return secret.isEmpty() ? QString() : QStringLiteral("***");
}
