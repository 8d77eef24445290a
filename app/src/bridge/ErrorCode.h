#pragma once

#include <QCoreApplication>
#include <QString>

// Turns an engine, client or server error code into a message in the current language.
class ErrorCode {
    Q_DECLARE_TR_FUNCTIONS(ErrorCode)
public:
    // The translation of the code's key; "Unknown Error" (error_unknown) for codes not listed.
    static QString getErrorMessage(int code);
    // The same, except that the caller's own message (the reply's "msg") is shown where the
    // table has no entry for the code.
    static QString getErrorMessage(int code, const QString &ownMessage);
    // The message of a failed start or stop: as above, and for the codes that stand for a local
    // file or folder the engine could not use (the key, the configuration, the repository), the
    // engine's own message after it, since that one names the file.
    static QString withFileDetail(int code, const QString &ownMessage);

    // The translation key of a code (error_unknown for codes not listed).
    static const char *keyFor(int code);
    // The English text of a code, used while the translation table lacks the key.
    static QString englishFor(int code);
    static bool isKnown(int code);
};
