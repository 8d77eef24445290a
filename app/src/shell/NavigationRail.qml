pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Halvo.Kit
import Halvo.Services
import Halvo.Home
import Halvo.Shell

// The narrow rail at the left of the shell, top to bottom: the logo, the pages (home,
// identity code, log, 4th testnet), the community links, settings and the language switch.
Rectangle {
    id: rail
    objectName: "NavigationRail"

    required property IndexPageState pageState

    implicitWidth: 84
    color: BaseStyleMixin.panel

    Rectangle {
        // The thin line between the rail and the page.
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: BaseStyleMixin.hoverFill
    }

    Column {
        id: top
        anchors.top: parent.top
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 10

        AbstractButton {
            id: logo
            objectName: "railLogo"
            width: 56
            height: 56
            hoverEnabled: true
            background: Item {}
            contentItem: CustomTooltip {
                text: qsTr("OfficialWebsite")
                direction: "right"
                offset: 14
                HomeImage {
                    width: logo.width
                    height: logo.height
                    name: "logo.png"
                    fallbackText: "H"
                    fallbackColor: BaseStyleMixin.accent
                }
            }
            onClicked: rail.pageState.openLink(logo, rail.pageState.officialWebsiteUrl)
        }

        Item { width: 1; height: 14 }

        Repeater {
            model: [
                { index: RailPage.Home, picture: "nav_home", key: "home", letter: "⌂" },
                { index: RailPage.Binding, picture: "nav_token", key: "token", letter: "ID" },
                { index: RailPage.Logs, picture: "nav_log", key: "log", letter: "≡" },
                { index: RailPage.Testnet, picture: "nav_t4", key: "t4TagDes29", letter: "T4" }
            ]
            delegate: RailItem {
                required property var modelData
                objectName: "railItem" + modelData.index
                pageIndex: modelData.index
                picture: modelData.picture
                fallbackText: modelData.letter
                tooltip: qsTranslate("", modelData.key)
                selected: rail.pageState.pageIndex === pageIndex
                badge: pageIndex === RailPage.Binding ? rail.pageState.tokenBadge
                     : pageIndex === RailPage.Testnet ? rail.pageState.testnetBadge : false
                onClicked: rail.pageState.onRailClick(pageIndex)
            }
        }
    }

    Column {
        id: bottom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 10

        Repeater {
            model: [
                { name: "discord", picture: "icon_discord.png", letter: "D" },
                { name: "telegram", picture: "icon_telegram.png", letter: "T" },
                { name: "twitter", picture: "icon_twitter.png", letter: "X" }
            ]
            delegate: AbstractButton {
                id: social
                required property var modelData
                objectName: "social_" + modelData.name
                readonly property string url: modelData.name === "discord" ? rail.pageState.discordUrl
                                             : modelData.name === "telegram" ? rail.pageState.telegramUrl
                                             : rail.pageState.twitterUrl
                width: 56
                height: 36
                hoverEnabled: true
                background: Rectangle {
                    radius: BaseStyleMixin.smallRadius
                    color: social.hovered ? BaseStyleMixin.hoverFill : BaseStyleMixin.transparent
                }
                contentItem: CustomTooltip {
                    text: qsTranslate("", social.modelData.name)
                    direction: "right"
                    offset: 14
                    Item {
                        width: social.width
                        height: social.height
                        HomeImage {
                            anchors.centerIn: parent
                            width: 22
                            height: 22
                            name: social.modelData.picture
                            fallbackText: social.modelData.letter
                        }
                    }
                }
                onClicked: rail.pageState.openLink(social, url)
            }
        }

        Rectangle {
            width: 40
            height: 1
            anchors.horizontalCenter: parent.horizontalCenter
            color: BaseStyleMixin.divider
        }

        RailItem {
            objectName: "railItem3"
            pageIndex: RailPage.Settings
            picture: "nav_setting"
            fallbackText: "⚙"
            tooltip: qsTr("setting2")
            selected: rail.pageState.pageIndex === RailPage.Settings
            onClicked: rail.pageState.onRailClick(3)
        }

        AbstractButton {
            id: language
            objectName: "languageSwitch"
            width: 56
            height: 40
            hoverEnabled: true
            background: Rectangle {
                radius: BaseStyleMixin.smallRadius
                color: language.hovered ? BaseStyleMixin.hoverFill : BaseStyleMixin.transparent
            }
            contentItem: CustomTooltip {
                text: qsTr("switchLanguages")
                direction: "right"
                offset: 14
                Item {
                    width: language.width
                    height: language.height
                    HomeImage {
                        objectName: "languageFlag"
                        anchors.centerIn: parent
                        width: 28
                        height: 20
                        name: rail.pageState.chinese ? "flag_cn.png" : "flag_en.png"
                        fallbackText: rail.pageState.chinese ? "中" : "EN"
                    }
                }
            }
            onClicked: rail.pageState.switchLanguage()
        }
    }
}
