#pragma once

#include <QColor>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <optional>

// One piece of rich text: plain (type 1) or marked (type 2), with its own colour and font size
// when the mark-up gave them.
struct RichTextData {
    int type = 1;
    QString msg;
    std::optional<QColor> color;
    std::optional<double> fontSize;

    static constexpr int plain = 1;
    static constexpr int marked = 2;

    // {"type", "msg", "color", "fontSize"}; a missing colour or size is null.
    QVariantMap toJson() const;
    bool operator==(const RichTextData &other) const = default;
};
