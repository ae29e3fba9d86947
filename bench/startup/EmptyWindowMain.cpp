// The start-up baseline: the program's application object and one empty maximised window (with
// --text, one label), which prints the milliseconds to its first painting, when it begins and once it is
// over, and ends, as the program does with KAVRO_STARTUP_MARKER.
#include "gui/GuiApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class EmptyWindow : public QWidget {
public:
    explicit EmptyWindow(const QElapsedTimer& clock) : clock(clock) {}

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Paint && !painted) {
            painted = true;
            std::printf("empty window painting begun after %lld ms\n", static_cast<long long>(clock.elapsed()));
            // The label is painted after the window, in the same pass; an event before every other one
            // posted arrives when that pass is over.
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        } else if (e->type() == QEvent::User) {
            std::printf("empty window painted after %lld ms\n", static_cast<long long>(clock.elapsed()));
            std::fflush(stdout);
            QTimer::singleShot(0, this, &QWidget::close);
            return true;
        }
        return QWidget::event(e);
    }

private:
    const QElapsedTimer& clock;
    bool painted = false;
};

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    kavro::GuiApplication app(argc, argv);
    EmptyWindow window(clock);
    // "--text": one line of text, so that the font system is started as in any window that shows words.
    if (app.arguments().contains(QStringLiteral("--text"))) {
        auto* label = new QLabel(QStringLiteral("Kavro"), &window);
        label->adjustSize(); // lays the text out, which starts the font system before the first painting
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    return app.exec();
}
