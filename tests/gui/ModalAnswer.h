#pragma once
// Answers the next modal dialog a test opens: `answer` runs on it once it is shown inside its own event
// loop. A dialog that does not appear within the wait is left alone, so no test can hang on a missing one.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace kavro::test {

template <typename Dialog> void AnswerNextModal(std::function<void(Dialog&)> answer, int waitMs = 5000) {
    auto* timer = new QTimer(qApp);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, waitMs, answer = std::move(answer)] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        const bool shown = dialog && dialog->isVisible();
        if (shown || clock.elapsed() > waitMs) {
            timer->stop();
            timer->deleteLater();
        }
        if (shown)
            answer(*dialog);
    });
    timer->start(10);
}

} // namespace kavro::test
