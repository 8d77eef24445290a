import QtQuick
import Halvo.Kit

// Text in the client's font: start-aligned, regular weight, no extra spacing, line height 1.
Text {
    property real size: BaseStyleMixin.fontBody
    property int decoration: 0 // 0 none, 1 underline, 2 line-through

    font.family: BaseStyleMixin.fontFamily
    font.weight: BaseStyleMixin.weightRegular
    font.pixelSize: size
    font.letterSpacing: 0
    font.wordSpacing: 0
    font.underline: decoration === 1
    font.strikeout: decoration === 2
    lineHeight: 1.0
    horizontalAlignment: Text.AlignLeft
    color: BaseStyleMixin.textPrimary
}
