#include "pages/setting/feedback/FeedbackExcerpt.h"

#include "logs/IsoDateTime.h"

#include <QRegularExpression>

namespace FeedbackExcerpt {

namespace {

const QString kHidden = QStringLiteral("[hidden]");

// PEM blocks of keys of any kind.
const QRegularExpression &pemBlock() {
    static const QRegularExpression re(
        QStringLiteral("-----BEGIN [A-Z0-9 ]+-----[\\s\\S]*?(-----END [A-Z0-9 ]+-----|$)"));
    return re;
}

// A named secret followed by its value: token=…, "signature": "…", private key: …
const QRegularExpression &namedSecret() {
    static const QRegularExpression re(
        QStringLiteral(
            "((?:node[_ -]?)?token|signature|\\bsign\\b|\\bsig\\b|secret|private[_ -]?key|priv[_ -]?key|"
            "seed|mnemonic|password|identity[_ -]?code|user[_ "
            "-]?code|\\bcode\\b(?=\"?\\s*[:=]\\s*\"?[A-Za-z]))"
            "(\"?\\s*[:=]\\s*\"?)([^\\s\",}\\]]+)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Long runs of hex or base64 digits: keys and signatures (64 bytes are 128 hex or 86 base64
// digits), tokens. Content ids ("hv" and 40 hex digits) and node ids are shorter and stay.
const QRegularExpression &keyMaterial() {
    static const QRegularExpression re(QStringLiteral("[A-Za-z0-9+/_-]{64,}={0,2}"));
    return re;
}

QString noteText(qsizetype left) {
    return QStringLiteral("excerpt cut at %1 MB: %2 older lines of the last 24 hours left out")
        .arg(defaultMaxBytes / (1024 * 1024))
        .arg(left);
}

} // namespace

QString redact(QString text, const QStringList &secrets) {
    for (const QString &secret : secrets)
        if (secret.size() >= 4)
            text.replace(secret, kHidden);
    text.replace(pemBlock(), kHidden);
    text.replace(namedSecret(), QStringLiteral("\\1\\2") + kHidden);
    text.replace(keyMaterial(), kHidden);
    return text;
}

Result build(const LogEntries &entries, const QDateTime &now, const QStringList &secrets,
             qsizetype maxBytes) {
    Result result;
    const qint64 since = (now.toMSecsSinceEpoch() - windowSeconds * 1000) * 1000;
    // Room for the closing note, so the excerpt with it stays within the bound.
    const qsizetype room = maxBytes - 256;
    QByteArray json = "[";
    qsizetype inWindow = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.isRaw(i)) {
            ++result.skipped;
            continue;
        }
        const QString ts = entries.ts(i);
        const std::optional<qint64> micros = IsoDateTime::parseMicros(ts);
        if (!micros) {
            ++result.skipped;
            continue;
        }
        if (*micros <= since)
            continue;
        ++inWindow;
        if (result.cut)
            continue;
        LogEntry entry = entries.at(i);
        entry.msg = redact(entry.msg, secrets);
        const QByteArray line = entry.toJsonLine();
        if (json.size() + line.size() + 2 > room) {
            result.cut = true;
            continue;
        }
        if (result.kept > 0)
            json += ',';
        json += line;
        ++result.kept;
    }
    if (result.cut) {
        const LogEntry note(QStringLiteral("WARNING"), QStringLiteral("Feedback"),
                            noteText(inWindow - result.kept), LogEntry::timestamp());
        if (result.kept > 0)
            json += ',';
        json += note.toJsonLine();
    }
    json += ']';
    result.json = json;
    return result;
}

} // namespace FeedbackExcerpt
