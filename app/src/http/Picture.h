#pragma once

#include <QJsonObject>
#include <QString>

// One picture slot of the feedback form.
struct Picture {
    QString url;         // address of the uploaded picture, empty while none
    int type = -1;       // -1: the empty slot that offers to add a picture; 0: an uploaded picture
    double progress = 0; // upload progress; 1 or more once the upload's reply has arrived

    QJsonObject toJson() const {
        return QJsonObject{{QStringLiteral("url"), url},
                           {QStringLiteral("type"), type},
                           {QStringLiteral("progress"), progress}};
    }
};
