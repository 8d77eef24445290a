#pragma once

#include "http/Picture.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// What the feedback pane shows and sends: the view shown (menu, the two forms, the history), the
// form's contact and description, the picture slots (the last one the empty slot with the plus
// tile), the bound account's e-mail and identity code, the kind of the report being sent and the
// history records. Kept for the run, so the form survives moving between views and panes.
class PageFeedbackState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The feedback pane's logic makes its state.")
    Q_PROPERTY(QString telegram READ telegram WRITE setTelegram NOTIFY telegramChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(bool historyOpened READ historyOpened NOTIFY historyOpenedChanged)
    Q_PROPERTY(QVariantList pictures READ picturesModel NOTIFY picturesChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY picturesChanged)
    Q_PROPERTY(QString userAddress READ userAddress NOTIFY userChanged)
    Q_PROPERTY(QString userCode READ userCode NOTIFY userChanged)
    Q_PROPERTY(QString nodeId READ nodeId NOTIFY nodeIdChanged)
    Q_PROPERTY(QStringList typeNamesCn READ typeNamesCn CONSTANT)
    Q_PROPERTY(QStringList typeNamesEn READ typeNamesEn CONSTANT)
    Q_PROPERTY(QVariantList bugList READ bugList NOTIFY bugListChanged)
    Q_PROPERTY(int viewIndex READ viewIndex NOTIFY viewIndexChanged)
    Q_PROPERTY(int formType READ formType NOTIFY viewIndexChanged)
public:
    enum View { Menu = 0, BugForm = 1, SuggestForm = 2, History = 3 };
    Q_ENUM(View)

    explicit PageFeedbackState(QObject *parent = nullptr);

    QString telegram() const { return _telegram; }
    void setTelegram(const QString &text);
    QString description() const { return _description; }
    void setDescription(const QString &text);

    bool historyOpened() const { return _historyOpened; }
    void setHistoryOpened(bool opened);

    // The slots; `pictureIds` names each slot for the upload running into it, so that a removed
    // slot or a shifted index never receives another slot's result.
    const QList<Picture> &pictures() const { return _pictures; }
    const QList<quint64> &pictureIds() const { return _pictureIds; }
    QVariantList picturesModel() const;
    void setPictures(const QList<Picture> &pictures, const QList<quint64> &ids);
    // One empty slot only.
    void resetPictures();
    // The index of the slot named `id`, or -1 when it was removed.
    int indexOfPicture(quint64 id) const { return int(_pictureIds.indexOf(id)); }
    quint64 newPictureId() { return ++_lastPictureId; }
    // A slot's upload is running (its progress is below 1 while it is not an uploaded picture).
    bool uploading() const;

    QString userAddress() const { return _userAddress; }
    QString userCode() const { return _userCode; }
    void setUser(const QString &address, const QString &code);
    QString nodeId() const { return _nodeId; }
    void setNodeId(const QString &id);

    // The JSON texts of the two log excerpts, collected when a report is sent.
    QString log;
    QString benefitLog;
    // The kind of the report being sent: 1 opinion, 2 consultation, 3 bug, 4 other.
    int feedbackType = 1;

    QStringList typeNamesCn() const;
    QStringList typeNamesEn() const;

    QVariantList bugList() const { return _bugList; }
    void setBugList(const QVariantList &list);

    int viewIndex() const { return _viewIndex; }
    int formType() const { return _formType; }
    void setView(int viewIndex, int formType);

signals:
    void telegramChanged();
    void descriptionChanged();
    void historyOpenedChanged();
    void picturesChanged();
    void userChanged();
    void nodeIdChanged();
    void bugListChanged();
    void viewIndexChanged();

private:
    QString _telegram;
    QString _description;
    bool _historyOpened = false;
    QList<Picture> _pictures;
    QList<quint64> _pictureIds;
    quint64 _lastPictureId = 0;
    QString _userAddress;
    QString _userCode;
    QString _nodeId;
    QVariantList _bugList;
    int _viewIndex = Menu;
    int _formType = 0;
};
