/*
 * Setters of the feedback pane's state. Each plain setter stores its value and emits its signal
 * only when the value really differs, so bindings in the view re-evaluate only on real changes.
 * setPictures and setBugList emit on every call. The picture slots reach the view as a list of
 * maps, one built from each Picture's JSON, and resetPictures leaves one empty slot under a fresh
 * id.
 */
#include "pages/setting/feedback/PageFeedbackState.h"

PageFeedbackState::PageFeedbackState(QObject *parent) : QObject(parent) {}

void PageFeedbackState::setTelegram(const QString &text) {
    if (_telegram == text)
        return;
    _telegram = text;
    emit telegramChanged();
}

void PageFeedbackState::setDescription(const QString &text) {
    if (_description == text)
        return;
    _description = text;
    emit descriptionChanged();
}

void PageFeedbackState::setHistoryOpened(bool opened) {
    if (_historyOpened == opened)
        return;
    _historyOpened = opened;
    emit historyOpenedChanged();
}

QVariantList PageFeedbackState::picturesModel() const {
    QVariantList list;
    list.reserve(_pictures.size());
    for (const Picture &picture : _pictures)
        list.append(picture.toJson().toVariantMap());
    return list;
}

// Replaces slots and ids together without comparing them, so the two lists stay the same length
// only when the caller passes matching lists; it emits on every call.
void PageFeedbackState::setPictures(const QList<Picture> &pictures, const QList<quint64> &ids) {
    _pictures = pictures;
    _pictureIds = ids;
    emit picturesChanged();
}

void PageFeedbackState::resetPictures() {
    // The empty slot gets a new id, never a reused one, so an upload still running into a removed
    // slot finds indexOfPicture giving -1 instead of landing here.
    setPictures({Picture{}}, {newPictureId()});
}

bool PageFeedbackState::uploading() const {
    // Only a progress strictly between 0 and 1 counts as running: 0 (empty slot) and 1 (done) do
    // not, while 0.4 gives true.
    for (const Picture &picture : _pictures)
        if (picture.progress > 0 && picture.progress < 1)
            return true;
    return false;
}

void PageFeedbackState::setUser(const QString &address, const QString &code) {
    if (_userAddress == address && _userCode == code)
        return;
    _userAddress = address;
    _userCode = code;
    emit userChanged();
}

void PageFeedbackState::setNodeId(const QString &id) {
    if (_nodeId == id)
        return;
    _nodeId = id;
    emit nodeIdChanged();
}

QStringList PageFeedbackState::typeNamesCn() const {
    return {QStringLiteral("意见"), QStringLiteral("咨询"), QStringLiteral("其他")};
}

QStringList PageFeedbackState::typeNamesEn() const {
    return {QStringLiteral("Opinion"), QStringLiteral("Consult"), QStringLiteral("Other")};
}

void PageFeedbackState::setBugList(const QVariantList &list) {
    _bugList = list;
    emit bugListChanged();
}

// View and form type change together and are announced by the one signal viewIndexChanged, which
// formType also uses as its notify signal.
void PageFeedbackState::setView(int viewIndex, int formType) {
    if (_viewIndex == viewIndex && _formType == formType)
        return;
    _viewIndex = viewIndex;
    _formType = formType;
    emit viewIndexChanged();
}
