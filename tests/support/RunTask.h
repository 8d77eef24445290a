#pragma once

// Runs a task to its end from a test, on a nested event loop, and hands back its result or
// rethrows its failure (QCoro's own waitFor of this version never returns when the task
// throws).
#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace detail {

template <typename T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename T> QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task) {
    Outcome<T> outcome;
    try {
        outcome.value.emplace(co_await std::move(task));
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

inline QCoro::Task<Outcome<bool>> captureVoid(QCoro::Task<> task) {
    Outcome<bool> outcome;
    try {
        co_await std::move(task);
        outcome.value = true;
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

} // namespace detail

template <typename T> T runTask(QCoro::Task<T> task) {
    detail::Outcome<T> outcome = QCoro::waitFor(detail::capture(std::move(task)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}

inline void runTask(QCoro::Task<> task) {
    const detail::Outcome<bool> outcome = QCoro::waitFor(detail::captureVoid(std::move(task)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
}
