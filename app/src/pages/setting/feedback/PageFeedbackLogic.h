#pragma once

#include "pages/setting/feedback/PageFeedbackState.h"
#include "services/PageLogic.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <functional>

// The help and feedback pane: the menu (help document, bug form, suggestion form), the two forms
// with their pictures, the report with the two log excerpts, and the history of reports sent.
// A report that fails keeps the form as it was; only a report the server accepted empties it.
// The excerpts are collected when the report is sent.
class PageFeedbackLogic : public PageLogic<PageFeedbackState> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(PageFeedbackState *pageState READ pageState CONSTANT)
    Q_PROPERTY(bool canPick READ canPick NOTIFY canPickChanged)
public:
    explicit PageFeedbackLogic(QObject *parent);
    ~PageFeedbackLogic() override;

    static PageFeedbackLogic *create(QQmlEngine *, QJSEngine *) {
        return registeredPageLogic<PageFeedbackLogic>();
    }

    // Asks the member for one picture file; "" when cancelled. The system's file dialog unless
    // replaced (tests).
    using FilePicker = std::function<QCoro::Task<QString>()>;
    static void setFilePicker(FilePicker picker);
    // The clock of the excerpts' 24 hours (the system's local time unless replaced).
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);

    // The pane was built / selected again.
    Q_INVOKABLE void onReady();
    Q_INVOKABLE void onUpData();

    // Views: 0 menu, 1 bug form, 2 suggestion form (both remember the form), 3 history.
    Q_INVOKABLE void openForm(int formType);
    Q_INVOKABLE void openHistory();
    Q_INVOKABLE void backToMenu();
    Q_INVOKABLE void backToForm();
    Q_INVOKABLE void openHelp(QObject *context);

    // The contact as typed, without the common Chinese ideographs (U+4E00 to U+9FA5).
    Q_INVOKABLE static QString dropIdeographs(const QString &text);

    // Collects both excerpts into the state (`log`, `benefitLog`).
    QCoro::Task<> loadLogFiles();
    // The paths whose names end in a date (yyyy-MM-dd) or ".log", in their order.
    static QStringList filterLogFiles(const QStringList &paths);

    QCoro::Task<> getBugsList();

    bool canPick() const { return _canPick; }
    // Picks a file with the dialog and uploads it into slot `index`.
    Q_INVOKABLE void pickImage(int index, QObject *context);
    QCoro::Task<> pickImageTask(int index, QPointer<QObject> context);
    // Files dropped on the grid: the pictures among them are uploaded one after the other, the
    // first into slot `index`, the others into new slots.
    Q_INVOKABLE void dropFiles(int index, const QList<QUrl> &urls, QObject *context);
    QCoro::Task<> uploadFiles(int index, QStringList files, QPointer<QObject> context);
    // The clipboard's image (or picture files copied in a file manager) into the empty slot.
    Q_INVOKABLE bool pasteImage(QObject *context);
    Q_INVOKABLE void onRemovePicker(int index);

    // The form's checks in order; the first failure is shown as a tip and gives false.
    Q_INVOKABLE bool oncheck(QObject *context);
    // "Submit" of the bug form.
    Q_INVOKABLE void submitBug(QObject *context);
    // "Confirm" of the kind dialog: `choice` 0 opinion, 1 consultation, 2 other.
    Q_INVOKABLE void submitSuggestion(int choice, QObject *context);
    QCoro::Task<> onSubmit(QPointer<QObject> context);

    static QStringList filterAndConvertToStrings(const QList<Picture> &pictures);
    // The report body of the current form (excerpts as collected).
    nlohmann::ordered_json reportBody() const;
    // The three kinds of the kind dialog in the interface's language.
    Q_INVOKABLE QStringList kindNames() const;
    // The kind sent for a choice of the kind dialog.
    static int kindOfChoice(int choice);
    // A file name that is a picture the form takes.
    static bool isPictureName(const QString &path);
    // A file whose bytes are a PNG or JPEG picture (its head is read, not the whole file).
    static bool isPictureFile(const QString &path);
    // The most pictures a report carries; with that many the grid has no plus tile.
    static constexpr int kMaxPictures = 40;

signals:
    void canPickChanged();
    // The success dialog is shown (tests and shots follow it).
    void reportAccepted();
    void reportFailed(int code, const QString &message);

private:
    void setCanPick(bool can);
    void readUser();
    QCoro::Task<bool> uploadInto(quint64 slotId, QString file, QPointer<QObject> context);
    void setSlot(quint64 slotId, const std::function<void(Picture &)> &change);
    void onErrorMsg(QObject *context, int code, const QString &message);
    void showTip(QObject *context, const QString &message);
    void clearForm();
    QStringList secrets() const;

    bool _canPick = true;
    bool _submitting = false;
    // The upload under way (one at a time) and what gives it up.
    struct Upload {
        quint64 slotId = 0;
        QPointer<QObject> stopper;
    };
    Upload _upload;
};
