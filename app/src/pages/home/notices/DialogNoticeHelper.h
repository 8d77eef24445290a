#pragma once

#include <QString>

// Opens the notice list (NoticeListPage.qml over the kit's overlay). One at a time: a call while
// it is open does nothing.
class DialogNoticeHelper {
public:
    static inline const QString source = QStringLiteral("qrc:/qt/qml/Halvo/Home/notices/NoticeListPage.qml");

    // False when the list is already open.
    static bool showHelper();
    static void closeDialog();
    static bool isOpen();
};
