#pragma once

#include <QCoroTask>
#include <QDebug>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>

#include <concepts>
#include <exception>

Q_DECLARE_LOGGING_CATEGORY(halvoDetached)

namespace DetachDetail {

template <typename T>
QCoro::Task<> watch(QCoro::Task<T> task, QPointer<QObject> context, bool hasContext, QString what) {
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        if (!hasContext || context)
            qCWarning(halvoDetached).noquote() << what << "failed:" << error.what();
    } catch (...) {
        if (!hasContext || context)
            qCWarning(halvoDetached).noquote() << what << "failed";
    }
}

} // namespace DetachDetail

// Starts a coroutine that nobody awaits: the one way the client does so. A failure is caught
// and logged under `what` instead of escaping into the event loop. With a context object, the
// failure of work whose context died in the meantime is dropped silently; the coroutine itself
// keeps a QPointer to its object and ends at its next step once the object is gone (a
// coroutine cannot be stopped from outside while it waits).
template <typename T> void detach(QCoro::Task<T> task, QObject *context, QString what) {
    DetachDetail::watch(std::move(task), QPointer<QObject>(context), context != nullptr, std::move(what));
}

// The same for a callable that makes the coroutine; one that fails before it has one (a plain
// function returning a task may throw at once) is caught and logged the same way.
template <std::invocable F> void detach(F start, QObject *context, QString what) {
    try {
        detach(start(), context, what);
    } catch (const std::exception &error) {
        qCWarning(halvoDetached).noquote() << what << "failed:" << error.what();
    } catch (...) {
        qCWarning(halvoDetached).noquote() << what << "failed";
    }
}
