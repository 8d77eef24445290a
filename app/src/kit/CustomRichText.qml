import QtQuick
import Halvo.Kit

// A text with the small mark-up of server texts: marked pieces in their own colour and size,
// the rest white at size 10. It stays on one line unless given a width and a wrap mode.
Text {
    property string source: ""

    text: RichTxtDecodeManager.styledText(source)
    textFormat: Text.RichText
    lineHeight: 1.0
    wrapMode: Text.NoWrap
    color: BaseStyleMixin.textPrimary
    font.pixelSize: BaseStyleMixin.fontTiny
}
