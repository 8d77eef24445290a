/*
 * Runs the feedback page: it fills the state with the member's code, node id and past reports, and
 * moves the view between menu, forms and history. It manages the picture slots and their uploads,
 * and sends a report. Slots are addressed by id, not index, because dialogs and uploads await
 * while slots may be removed, and pictures and ids are written back together through setPictures.
 * `_canPick` serializes pick, drop and paste, so one upload runs at a time, and its stopper in
 * `_upload` lets removal cancel it. Submitting checks the form, takes fresh log excerpts, sends
 * the body and clears the form only when the reply's code is zero.
 */
#include "pages/setting/feedback/PageFeedbackLogic.h"

#include "bridge/DaemonBridge.h"
#include "bridge/ErrorCode.h"
#include "core/AppInfo.h"
#include "core/Detach.h"
#include "core/ServiceRegistry.h"
#include "http/ClientAddresses.h"
#include "http/HTTPService.h"
#include "kit/BaseViewTool.h"
#include "kit/DialogHost.h"
#include "kit/DialogTipHelper.h"
#include "kit/FileDialogPick.h"
#include "kit/Indicators.h"
#include "logs/LogManager.h"
#include "pages/setting/feedback/FeedbackExcerpt.h"
#include "services/LocaleController.h"
#include "store/PreferencesHelper.h"

#include <QClipboard>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtConcurrent>

#include <algorithm>
#include <exception>

namespace {

// Shared by every instance and empty until setFilePicker installs one; an empty picker means the
// native dialog.
PageFeedbackLogic::FilePicker &picker() {
    static PageFeedbackLogic::FilePicker fn;
    return fn;
}

// The same for the clock: when it is empty, now() uses the system time.
PageFeedbackLogic::Clock &clockFn() {
    static PageFeedbackLogic::Clock fn;
    return fn;
}

QDateTime now() {
    return clockFn() ? clockFn()() : QDateTime::currentDateTime();
}

QCoro::Task<QString> systemPicker() {
    return FileDialogPick::pick(QFileDialog::ExistingFile, QStringLiteral("Images (*.png *.jpg *.jpeg)"));
}

// Empty when preferences are not set up yet or the key has no value.
QString pref(const QString &key) {
    if (PreferencesHelper::prefs() == nullptr)
        return {};
    return PreferencesHelper::getString(key).value_or(QString());
}

// When true, the help address, the kind names and the report language take their Chinese variants.
bool chinese() {
    return LocaleController::instance()->locale() == 1;
}

// The newest file of a kind among paths sorted newest first.
QString firstOf(const QStringList &paths, bool engine) {
    // With engine true this takes the first path containing "edge.log", and with false the first
    // without it. Given the newest-first order, that is the newest of each kind, or empty when
    // there is none.
    for (const QString &path : paths)
        if (path.contains(QLatin1String("edge.log")) == engine)
            return path;
    return {};
}

// Reads a log file leniently and makes its excerpt, off the window's thread.
QCoro::Task<QString> excerptOf(QString path, QDateTime when, QStringList secrets) {
    // No file of that kind: the report carries an empty excerpt.
    if (path.isEmpty())
        co_return QString();
    const LogEntries entries = co_await LogManager::readLogEntriesLenient(path);
    // The entries, the time and the secrets are captured by value, so the worker thread shares
    // nothing with the caller.
    const FeedbackExcerpt::Result result = co_await QtConcurrent::run(
        [entries, when, secrets] { return FeedbackExcerpt::build(entries, when, secrets); });
    // Only partial excerpts are logged, with how many lines were kept and how many were
    // unreadable.
    if (result.cut || result.skipped > 0)
        qDebug().noquote() << "feedback excerpt of" << QFileInfo(path).fileName() << ":" << result.kept
                           << "lines," << result.skipped << "unreadable"
                           << (result.cut ? ", cut at the bound" : "");
    co_return QString::fromUtf8(result.json);
}

} // namespace

PageFeedbackLogic::PageFeedbackLogic(QObject *parent) : PageLogic(parent) {
    qDebug() << "PageFeedbackLogic onInit";
    readUser();
    pageState()->resetPictures();
}

PageFeedbackLogic::~PageFeedbackLogic() {
    qDebug() << "PageFeedbackLogic onClose";
}

void PageFeedbackLogic::setFilePicker(FilePicker fn) {
    picker() = std::move(fn);
}

void PageFeedbackLogic::setClock(Clock fn) {
    clockFn() = std::move(fn);
}

void PageFeedbackLogic::readUser() {
    State *state = pageState();
    state->setUser(pref(QStringLiteral("userAddress")), pref(QStringLiteral("userCode")));
    // The node id needs the daemon bridge with its configuration. Reading it may throw, which
    // leaves the node id as it was and is only logged.
    if (auto *bridge = ServiceRegistry::find<DaemonBridge>(); bridge && bridge->hasCfgs()) {
        try {
            state->setNodeId(bridge->cfgs().id());
        } catch (const std::exception &e) {
            qDebug().noquote() << "feedback: no node id:" << e.what();
        }
    }
}

void PageFeedbackLogic::onReady() {
    readUser();
    detach(getBugsList(), this, QStringLiteral("feedback history"));
}

void PageFeedbackLogic::onUpData() {
    // Re-enables picking each time the page is shown, then refreshes the member and the history.
    setCanPick(true);
    readUser();
    detach(getBugsList(), this, QStringLiteral("feedback history"));
}

void PageFeedbackLogic::openForm(int formType) {
    // Any other view number is ignored. The opened form is also remembered as the form type that
    // backToForm returns to.
    if (formType != State::BugForm && formType != State::SuggestForm)
        return;
    pageState()->setView(formType, formType);
}

void PageFeedbackLogic::openHistory() {
    pageState()->setHistoryOpened(true);
    pageState()->setView(State::History, pageState()->formType());
}

void PageFeedbackLogic::backToMenu() {
    pageState()->setView(State::Menu, pageState()->formType());
}

void PageFeedbackLogic::backToForm() {
    const int form = pageState()->formType();
    // A form type of 0 has no form to return to, so it goes to the menu.
    pageState()->setView(form == 0 ? int(State::Menu) : form, form);
}

void PageFeedbackLogic::openHelp(QObject *context) {
    BaseViewTool::instance()->openUrl(context, ClientAddresses::current().helpDocURL(chinese()));
}

QString PageFeedbackLogic::dropIdeographs(const QString &text) {
    QString kept;
    kept.reserve(text.size());
    // Drops only code units from 0x4E00 to 0x9FA5 inclusive, so "ab中c" becomes "abc"; everything
    // else, punctuation included, stays.
    for (const QChar c : text)
        if (c.unicode() < 0x4E00 || c.unicode() > 0x9FA5)
            kept.append(c);
    return kept;
}

QStringList PageFeedbackLogic::filterLogFiles(const QStringList &paths) {
    // Keeps paths that end in a four-two-two digit date or in ".log": "client.log" stays,
    // "client.log.1" does not.
    static const QRegularExpression re(QStringLiteral("(\\d{4}-\\d{2}-\\d{2}|\\.log)$"));
    QStringList kept;
    for (const QString &path : paths)
        if (re.match(path).hasMatch())
            kept.append(path);
    return kept;
}

QStringList PageFeedbackLogic::secrets() const {
    QStringList list;
    // The member's code and the daemon token are added, each only when non-empty. A failing token
    // read just leaves the token out.
    if (!pageState()->userCode().isEmpty())
        list << pageState()->userCode();
    if (auto *bridge = ServiceRegistry::find<DaemonBridge>(); bridge && bridge->hasCfgs()) {
        try {
            const QString token = bridge->cfgs().token();
            if (!token.isEmpty())
                list << token;
        } catch (const std::exception &) {
        }
    }
    return list;
}

QCoro::Task<> PageFeedbackLogic::loadLogFiles() {
    QPointer<PageFeedbackLogic> self(this);
    const QDir dir(LogManager::getLogDir());
    QStringList paths;
    // QDir::Time sorts newest first, which firstOf relies on.
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files, QDir::Time))
        paths.append(info.absoluteFilePath());
    paths = filterLogFiles(paths);
    // One time serves both excerpts, so they cover the same 24 hours.
    const QDateTime when = now();
    const QStringList hidden = secrets();
    // The engine and client excerpts are made one after the other. Nothing is written to the state
    // unless the object still exists after both.
    const QString engine = co_await excerptOf(firstOf(paths, true), when, hidden);
    const QString client = co_await excerptOf(firstOf(paths, false), when, hidden);
    if (!self)
        co_return;
    pageState()->log = engine;
    pageState()->benefitLog = client;
}

QCoro::Task<> PageFeedbackLogic::getBugsList() {
    QPointer<PageFeedbackLogic> self(this);
    const std::optional<QJsonObject> result =
        co_await HTTPService::bugsList(pref(QStringLiteral("userCode")));
    // A failed request keeps the history as shown.
    if (!self || !result)
        co_return;
    // A missing or non-array "list" reads as an empty array, which clears the history; items that
    // are not objects are skipped.
    const QJsonValue list = result->value(QStringLiteral("list"));
    QVariantList records;
    for (const QJsonValue &item : list.toArray())
        if (item.isObject())
            records.append(item.toObject().toVariantMap());
    pageState()->setBugList(records);
}

void PageFeedbackLogic::setCanPick(bool can) {
    // Notifies only on change. `_canPick` is the lock that pick, drop and paste take before
    // uploading.
    if (_canPick == can)
        return;
    _canPick = can;
    emit canPickChanged();
}

bool PageFeedbackLogic::isPictureName(const QString &path) {
    // Judges by the suffix alone, case-insensitively: "A.PNG" passes, "a.gif" does not.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("png") || suffix == QLatin1String("jpg") ||
           suffix == QLatin1String("jpeg");
}

bool PageFeedbackLogic::isPictureFile(const QString &path) {
    // Judges by the content: a PNG renamed to .jpg passes, a text file named .png does not.
    const QByteArray format = QImageReader::imageFormat(path);
    return format == "png" || format == "jpeg";
}

namespace {

// One empty slot at the end while the form takes more pictures.
void keepOneEmptySlot(QList<Picture> &pictures, QList<quint64> &ids, PageFeedbackState *state) {
    // Type -1 marks the empty slot. A new one is appended with a fresh id only below kMaxPictures,
    // so a full list has none.
    bool hasEmpty = false;
    for (const Picture &picture : pictures)
        hasEmpty = hasEmpty || picture.type == -1;
    if (!hasEmpty && pictures.size() < PageFeedbackLogic::kMaxPictures) {
        pictures.append(Picture{});
        ids.append(state->newPictureId());
    }
}

} // namespace

void PageFeedbackLogic::pickImage(int index, QObject *context) {
    // The context is held through QPointer because the task outlives this call and the view object
    // may go first.
    detach(pickImageTask(index, QPointer<QObject>(context)), this, QStringLiteral("picture pick"));
}

QCoro::Task<> PageFeedbackLogic::pickImageTask(int index, QPointer<QObject> context) {
    if (!_canPick)
        co_return;
    // Checked before the lock is taken, so a bad index leaves picking enabled.
    if (index < 0 || index >= pageState()->pictures().size())
        co_return;
    setCanPick(false);
    QPointer<PageFeedbackLogic> self(this);
    // The slot's id, not its index, is kept across the dialog, since removals during it shift
    // indices.
    const quint64 slotId = pageState()->pictureIds().at(index);
    const QString file = co_await (picker() ? picker()() : systemPicker());
    if (!self)
        co_return;
    // No file chosen: picking is enabled again and nothing uploads.
    if (file.isEmpty()) {
        setCanPick(true);
        co_return;
    }
    co_await uploadInto(slotId, file, context);
    // Picking is enabled again whatever the upload's outcome.
    if (self)
        setCanPick(true);
}

void PageFeedbackLogic::dropFiles(int index, const QList<QUrl> &urls, QObject *context) {
    QStringList files;
    // Only local files with a picture suffix are kept; if none remain, nothing starts and the lock
    // is not taken.
    for (const QUrl &url : urls)
        if (url.isLocalFile() && isPictureName(url.toLocalFile()))
            files.append(url.toLocalFile());
    if (files.isEmpty())
        return;
    detach(uploadFiles(index, files, QPointer<QObject>(context)), this, QStringLiteral("dropped pictures"));
}

QCoro::Task<> PageFeedbackLogic::uploadFiles(int index, QStringList files, QPointer<QObject> context) {
    if (!_canPick || files.isEmpty())
        co_return;
    State *state = pageState();
    // An index outside the list falls back to the last slot: with 3 slots, index 7 becomes 2.
    if (index < 0 || index >= state->pictures().size())
        index = int(state->pictures().size()) - 1;
    setCanPick(false);
    QPointer<PageFeedbackLogic> self(this);
    quint64 slotId = state->pictureIds().at(index);
    for (const QString &file : files) {
        const bool ok = co_await uploadInto(slotId, file, context);
        if (!self)
            co_return;
        // A failed file stops the rest of the batch.
        if (!ok)
            break;
        // The next file goes into the empty slot at the end.
        const QList<Picture> &pictures = state->pictures();
        // With no empty slot left, as at the picture limit, the remaining files are dropped.
        if (pictures.isEmpty() || pictures.constLast().type != -1)
            break;
        slotId = state->pictureIds().constLast();
    }
    setCanPick(true);
}

bool PageFeedbackLogic::pasteImage(QObject *context) {
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *mime = clipboard ? clipboard->mimeData() : nullptr;
    const QList<Picture> &pictures = pageState()->pictures();
    // Into the empty slot only: with the most pictures a report carries there is none.
    if (mime == nullptr || !_canPick || pictures.isEmpty() || pictures.constLast().type != -1)
        return false;
    const int slot = int(pictures.size()) - 1;
    // File URLs take the drop path into the last slot. True then means the paste was taken, not
    // that it uploaded.
    if (mime->hasUrls()) {
        QList<QUrl> urls = mime->urls();
        urls.erase(std::remove_if(urls.begin(), urls.end(),
                                  [](const QUrl &url) {
                                      return !url.isLocalFile() || !isPictureName(url.toLocalFile());
                                  }),
                   urls.end());
        if (!urls.isEmpty()) {
            dropFiles(slot, urls, context);
            return true;
        }
    }
    if (!mime->hasImage())
        return false;
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    if (image.isNull())
        return false;
    // The pasted picture is written to a file of its own, which the upload then streams.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    QTemporaryFile file(QDir(dir).filePath(QStringLiteral("halvo-paste-XXXXXX.png")));
    // The file is kept after the QTemporaryFile object goes, since the upload reads it later.
    file.setAutoRemove(false);
    if (!file.open() || !image.save(&file, "PNG")) {
        // A write failure reports code 1104 with the file's error text.
        onErrorMsg(context, 1104, file.errorString());
        return false;
    }
    file.close();
    detach(uploadFiles(slot, {file.fileName()}, QPointer<QObject>(context)), this,
           QStringLiteral("pasted picture"));
    return true;
}

void PageFeedbackLogic::setSlot(quint64 slotId, const std::function<void(Picture &)> &change) {
    State *state = pageState();
    // An id no longer in the list makes this a no-op, which is how late progress reports for a
    // removed slot are dropped.
    const int index = state->indexOfPicture(slotId);
    if (index < 0)
        return;
    // Works on copies and writes pictures and ids back together so they stay parallel. Filling the
    // empty slot makes keepOneEmptySlot add the next one.
    QList<Picture> pictures = state->pictures();
    QList<quint64> ids = state->pictureIds();
    change(pictures[index]);
    keepOneEmptySlot(pictures, ids, state);
    state->setPictures(pictures, ids);
}

QCoro::Task<bool> PageFeedbackLogic::uploadInto(quint64 slotId, QString file, QPointer<QObject> context) {
    QPointer<PageFeedbackLogic> self(this);
    // The slot's progress before this upload, restored on any failure; it is 0 when the slot is
    // already gone.
    const double before = [&] {
        const int index = pageState()->indexOfPicture(slotId);
        return index < 0 ? 0.0 : pageState()->pictures().at(index).progress;
    }();
    try {
        const QFileInfo info(file);
        // An empty file or one that only bears a picture's name never leaves the machine.
        if (!info.isFile() || info.size() == 0 || !isPictureFile(file)) {
            onErrorMsg(context, 1104, tr("pleasePicture") + QStringLiteral(": ") + info.fileName());
            co_return false;
        }
        // Starts the ring at once: the first progress report comes after the first bytes.
        setSlot(slotId, [](Picture &picture) { picture.progress = 0.01; });
        // Removing the slot destroys the stopper, which gives the transfer up.
        auto *stopper = new QObject(this);
        // Records the running upload, so onRemovePicker can find and delete its stopper.
        _upload = {slotId, stopper};
        const QJsonObject reply = co_await HTTPService::uploadImage(
            file,
            [self, slotId](double value) {
                if (!self)
                    return;
                // Progress is clamped to 1 and goes through setSlot, so it lands nowhere once the
                // slot is removed.
                self->setSlot(slotId, [value](Picture &picture) { picture.progress = std::min(value, 1.0); });
            },
            QPointer<QObject>(stopper));
        if (!self)
            co_return false;
        // The stopper is deleted here only if it is still this upload's; a removal meanwhile
        // already deleted it and cleared `_upload`.
        if (self->_upload.stopper == stopper) {
            delete stopper;
            self->_upload = {};
        }
        // The slot was removed meanwhile: the result lands nowhere and is not an error.
        if (pageState()->indexOfPicture(slotId) < 0)
            co_return false;
        // A reply without a numeric code reads as -1 and fails like any nonzero code, restoring
        // the earlier progress.
        const int code = reply.value(QStringLiteral("code")).toInt(-1);
        if (code != 0) {
            setSlot(slotId, [before](Picture &picture) { picture.progress = before; });
            onErrorMsg(context, code, reply.value(QStringLiteral("msg")).toString());
            co_return false;
        }
        const QJsonValue url = reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("url"));
        // A zero code without an address goes through the catch path below as an error 1104.
        if (!url.isString() || url.toString().isEmpty())
            throw std::runtime_error("the upload's reply names no address");
        const QString address = url.toString();
        // Type 0 marks an uploaded picture; only these count in the report and in the picture
        // check.
        setSlot(slotId, [address](Picture &picture) {
            picture.url = address;
            picture.type = 0;
            picture.progress = 1;
        });
        co_return true;
    } catch (const std::exception &e) {
        if (!self)
            co_return false;
        // The stopper is cleaned up only when `_upload` still refers to this slot and its stopper
        // exists.
        if (self->_upload.slotId == slotId && self->_upload.stopper) {
            delete self->_upload.stopper.data();
            self->_upload = {};
        }
        if (pageState()->indexOfPicture(slotId) < 0)
            co_return false;
        setSlot(slotId, [before](Picture &picture) { picture.progress = before; });
        onErrorMsg(context, 1104, QString::fromUtf8(e.what()));
        co_return false;
    }
}

void PageFeedbackLogic::onRemovePicker(int index) {
    State *state = pageState();
    if (index < 0 || index >= state->pictures().size())
        return;
    QList<Picture> pictures = state->pictures();
    QList<quint64> ids = state->pictureIds();
    // Deleting the stopper of an upload into this slot gives that transfer up before the slot
    // goes.
    if (_upload.stopper && _upload.slotId == ids.at(index)) {
        delete _upload.stopper.data();
        _upload = {};
    }
    pictures.removeAt(index);
    ids.removeAt(index);
    // Removing from a full list brings back an empty slot at the end.
    keepOneEmptySlot(pictures, ids, state);
    state->setPictures(pictures, ids);
}

void PageFeedbackLogic::showTip(QObject *context, const QString &message) {
    Q_UNUSED(context)
    DialogTipHelper::instance()->show(
        {{QStringLiteral("error"), tr("exceptionPrompt")}, {QStringLiteral("msg"), message}},
        DialogTipHelper::Warning);
}

void PageFeedbackLogic::onErrorMsg(QObject *context, int code, const QString &message) {
    Q_UNUSED(context)
    const QString text = message.isEmpty() ? ErrorCode::getErrorMessage(code) : message;
    BaseViewTool::instance()->onExceptionPrompt({{QStringLiteral("error"), tr("submissionFailed")},
                                                 {QStringLiteral("code"), code},
                                                 {QStringLiteral("msg"), text}});
    emit reportFailed(code, text);
}

bool PageFeedbackLogic::oncheck(QObject *context) {
    const State *state = pageState();
    int code = 0;
    // Checks run in order and only the first failure is shown: member code 3001, telegram 3002,
    // description 1006, no uploaded picture 1017. Telegram and description count as empty when
    // they hold only whitespace.
    if (state->userCode().isEmpty())
        code = 3001;
    else if (state->telegram().trimmed().isEmpty())
        code = 3002;
    else if (state->description().trimmed().isEmpty())
        code = 1006;
    else if (filterAndConvertToStrings(state->pictures()).isEmpty())
        code = 1017;
    if (code == 0)
        return true;
    showTip(context, ErrorCode::getErrorMessage(code));
    return false;
}

QStringList PageFeedbackLogic::kindNames() const {
    return chinese() ? pageState()->typeNamesCn() : pageState()->typeNamesEn();
}

int PageFeedbackLogic::kindOfChoice(int choice) {
    // Choice 1 gives kind 2 and choice 2 gives kind 4; any other choice, 0 or out of range, gives
    // 1.
    switch (choice) {
    case 1:
        return 2;
    case 2:
        return 4;
    default:
        return 1;
    }
}

void PageFeedbackLogic::submitBug(QObject *context) {
    if (!oncheck(context))
        return;
    // Kind 3 is set only after the check passes; onSubmit checks again.
    pageState()->feedbackType = 3;
    detach(onSubmit(QPointer<QObject>(context)), this, QStringLiteral("bug report"));
}

void PageFeedbackLogic::submitSuggestion(int choice, QObject *context) {
    // The kind is set before any check, so it stays even when onSubmit then rejects the form.
    pageState()->feedbackType = kindOfChoice(choice);
    detach(onSubmit(QPointer<QObject>(context)), this, QStringLiteral("suggestion"));
}

QStringList PageFeedbackLogic::filterAndConvertToStrings(const QList<Picture> &pictures) {
    QStringList urls;
    // Only uploaded pictures, type 0, give their address, in slot order; empty and uploading slots
    // add nothing.
    for (const Picture &picture : pictures)
        if (picture.type == 0)
            urls.append(picture.url);
    return urls;
}

nlohmann::ordered_json PageFeedbackLogic::reportBody() const {
    const State *state = pageState();
    // Reads the excerpts that loadLogFiles stored, so it must run after that.
    return HTTPService::reportBody(state->userCode(), state->telegram(), state->description(),
                                   state->feedbackType, AppInfo::version(), state->log, state->benefitLog,
                                   filterAndConvertToStrings(state->pictures()));
}

void PageFeedbackLogic::clearForm() {
    // Only telegram, description and pictures are emptied; the member's code and the kind stay.
    State *state = pageState();
    state->setTelegram(QString());
    state->setDescription(QString());
    state->resetPictures();
}

QCoro::Task<> PageFeedbackLogic::onSubmit(QPointer<QObject> context) {
    // `_submitting` drops a second submission while one is under way.
    if (_submitting || !oncheck(context))
        co_return;
    if (filterAndConvertToStrings(pageState()->pictures()).isEmpty()) {
        showTip(context, ErrorCode::getErrorMessage(1017));
        co_return;
    }
    QPointer<PageFeedbackLogic> self(this);
    _submitting = true;
    Indicators::instance()->showWaiting(tr("loading"));
    // The excerpts are taken now, so that they hold the fault being reported.
    co_await loadLogFiles();
    if (!self)
        co_return;
    const nlohmann::ordered_json body = reportBody();
    const QJsonObject reply =
        co_await HTTPService::report(body, chinese() ? QStringLiteral("cn") : QStringLiteral("en"));
    // Closed before the liveness check, so the indicator goes even if the page was destroyed
    // meanwhile.
    Indicators::instance()->closesWaiting();
    if (!self)
        co_return;
    _submitting = false;
    const QJsonValue code = reply.value(QStringLiteral("code"));
    // Success needs a numeric code equal to 0; a string "0" or a missing code fails.
    if (code.isDouble() && code.toInt(-1) == 0 && code.toDouble() == 0) {
        detach(getBugsList(), this, QStringLiteral("feedback history"));
        // Emptied only now that the server has the report.
        clearForm();
        // Its one button only closes it.
        DialogHost::instance()->openAsk(
            ConfirmAsk{tr("feedbackSuccessful"), tr("feedbackSuccessfulNotice"), tr("back"), {}, false});
        emit reportAccepted();
        co_return;
    }
    // The form stays as it was: the member can send it again.
    const QJsonValue err = reply.value(QStringLiteral("err"));
    const QJsonValue msg = reply.value(QStringLiteral("msg"));
    // When neither code nor err is numeric, the reply is reported as malformed.
    if (!code.isDouble() && !err.isDouble()) {
        onErrorMsg(context, 1104, QStringLiteral("malformed reply"));
        co_return;
    }
    // A non-numeric code reads as 1104, and an integral err overrides it, so {"code":1,"err":7}
    // reports 7.
    int errCode = code.toInt(1104);
    if (err.isDouble() && err.toDouble() == double(err.toInt()))
        errCode = err.toInt();
    // An empty or non-string msg lets onErrorMsg fall back to the code's standard text.
    const QString text = msg.isString() && !msg.toString().isEmpty() ? msg.toString() : QString();
    onErrorMsg(context, errCode, text);
}
