#include "gui/dialogs/PicturePreview.h"

#include "gui/widgets/ImageView.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace kavro {

namespace {
QPointer<PicturePreview> PreviewWindow;
}

PicturePreview::PicturePreview(const ImageView& source, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                         Qt::WindowCloseButtonHint),
      image(new ImageView(this)) {
    setObjectName(QStringLiteral("picturePreview"));
    setWindowTitle(QStringLiteral("Preview"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    image->setObjectName(QStringLiteral("previewPicture"));
    image->SetStretch(true);
    image->SetKeepAspect(true);
    image->CopyPictureFrom(source);
    // What the page shows, so that the preview is never smaller than the page's own view of it.
    if (source.Stretch() && source.HasPicture())
        shownOnPage = source.Picture().size().scaled(source.size(), Qt::KeepAspectRatio);
    image->setMouseTracking(true);
    image->installEventFilter(this);
    layout->addWidget(image);
}

PicturePreview::~PicturePreview() {
    if (cursorOverridden)
        QGuiApplication::restoreOverrideCursor();
}

void PicturePreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const QSize size = image->Picture().size();
    if (size.height() <= 1 && size.width() <= 1) {
        // Nothing worth showing (a picture that was not found): close as soon as shown.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(), size);
    // At its own size or as large as the page showed it, whichever is larger; a picture larger than the
    // screen is shown whole, scaled down in proportion.
    const QSize wanted = shownOnPage.width() > size.width() ? shownOnPage : size;
    resize(wanted.width() <= available.width() && wanted.height() <= available.height()
               ? wanted
               : wanted.scaled(available.size(), Qt::KeepAspectRatio));
    move(available.center() - rect().center());
}

bool PicturePreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched != image)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (!cursorOverridden)
            QGuiApplication::setOverrideCursor(Qt::SizeAllCursor);
        cursorOverridden = true;
        break;
    case QEvent::MouseButtonRelease:
        if (cursorOverridden)
            QGuiApplication::restoreOverrideCursor();
        cursorOverridden = false;
        break;
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        // The grabbed point stays under the mouse because the last position is kept while dragging.
        if (mouse->buttons() == Qt::LeftButton && mouse->modifiers() == Qt::NoModifier)
            move(pos() + at - lastPosition);
        else
            lastPosition = at;
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

PicturePreview* ShowPreview(const ImageView& source, QWidget* owner) {
    ClosePreview();
    PreviewWindow = new PicturePreview(source, owner);
    PreviewWindow->show();
    return PreviewWindow;
}

bool PreviewOpen() {
    return !PreviewWindow.isNull() && PreviewWindow->isVisible();
}

void ClosePreview() {
    if (PreviewWindow) {
        PreviewWindow->close();
        PreviewWindow.clear();
    }
}

} // namespace kavro
