#pragma once

#include <QString>

class QQuickItem;

// Opens the access-point dialog: the pill again, over the home page's pill, and below it the
// list (LatencySelectDialog.qml, shown by the kit's overlay). One dialog at a time: a call while
// one is open does nothing.
class DialogLatencySelectHelper {
public:
    static inline const QString source =
        QStringLiteral("qrc:/qt/qml/Halvo/Home/locators/LatencySelectDialog.qml");

    // False when a dialog is already open. `context` is the pill the dialog covers (may be null).
    static bool showLatencyHelper(QQuickItem *context);
    // Closes the dialog when it is open.
    static void closeDialog();
    static bool isOpen();
    static int dialogId();
};
