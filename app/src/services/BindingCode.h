#pragma once

#include <QString>

// The identity code a member binds the device with: a UUID in its text form.
class BindingCode {
public:
    // The field takes at most this many characters.
    static constexpr int maxLength = 36;

    // The nil UUID, or 36 characters in the groups 8-4-4-4-12 of hexadecimal digits (either
    // case) joined by hyphens, with a version digit (13th) from 0 to 8 and a variant digit
    // (17th) of 8, 9, a or b. No trimming: callers trim first.
    static bool isValid(const QString &code);
    // What a log line or debug line may show of a secret (the code, its signature): "***", or
    // "" when there is none. Secrets are never printed in the clear.
    static QString masked(const QString &secret);
};
