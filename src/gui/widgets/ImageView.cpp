/*
 * Draws one picture centred, at its own size or stretched, and keeps the stretched copy so that
 * repaints need not scale again. That copy comes with Show, from a task begun by ScaleAhead, or
 * from paintEvent itself when neither has the needed size. paintEvent recognises a fitting copy by
 * its size alone, so a change of picture has to drop the old copy and any pending one, which
 * SetPicture does.
 */
#include "gui/widgets/ImageView.h"

#include "pictures/Metafile.h"
#include "pictures/PictureDecoder.h"

#include <QMouseEvent>
#include <QPainter>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kavro {

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

void ImageView::SetPicture(const QImage& newPicture) {
    // Compared before the assignment below, while the old picture is still there.
    const bool sameHint = newPicture.size() == picture.size() && newPicture.isNull() == picture.isNull();
    picture = newPicture;
    metafile.reset();
    scaled = QImage();
    // Dropping the future neither stops the task nor waits for it; its result is simply discarded.
    scaling.reset();
    // A new size hint lays out the page again, up to the window: not for a picture of the same size.
    if (!sameHint)
        updateGeometry();
    update();
}

ViewPicture DecodeForView(const std::string& bytes, const QString& name) {
    ViewPicture decoded{DecodePicture(bytes, name), nullptr, QImage()};
    if (!decoded.Image.isNull() && PictureFormatOf(name) == PictureFormat::Metafile)
        decoded.Metafile = std::make_shared<const std::string>(bytes);
    return decoded;
}

void ImageView::Show(const ViewPicture& shown) {
    SetPicture(shown.Image);
    // Set after SetPicture, which clears both fields.
    metafile = shown.Metafile;
    scaled = shown.Scaled;
}

bool ImageView::SetPictureBytes(const std::string& bytes, const QString& name) {
    Show(DecodeForView(bytes, name));
    return HasPicture();
}

void ImageView::CopyPictureFrom(const ImageView& other) {
    SetPicture(other.picture);
    // The records are shared, not copied. The stretched copy is left behind, as this view may need
    // another size.
    metafile = other.metafile;
}

void ImageView::SetStretch(bool on) {
    stretch = on;
    update();
}

void ImageView::SetKeepAspect(bool on) {
    keepAspect = on;
    scaled = QImage();
    update();
}

QSize StretchTarget::SizeFor(QSize picture) const {
    if (View.isEmpty())
        return {};
    // A 400x200 picture in a 300x300 view gives 300x150 with proportions kept, otherwise 300x300.
    return KeepAspect ? picture.scaled(View, Qt::KeepAspectRatio) : View;
}

StretchTarget ImageView::Target() const {
    return {stretch ? size() : QSize(), keepAspect};
}

void ImageView::ScaleAhead(QThreadPool& workers) {
    const QSize target = Target().SizeFor(picture.size());
    // Metafiles are left to paintEvent, which renders them from their records. A task already
    // under way for the same size is not started twice.
    if (picture.isNull() || metafile || target.isEmpty() || scaled.size() == target ||
        (scaling && scaling->first == target))
        return;
    // The pool needs a copyable callable and a packaged_task can only be moved, hence the shared
    // pointer. The task holds its own image, so the view may change or go meanwhile.
    auto stretching = std::make_shared<std::packaged_task<QImage()>>(
        [image = picture, target] { return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); });
    scaling.emplace(target, stretching->get_future());
    workers.start([stretching] { (*stretching)(); });
}

void ImageView::StartScalingThreads(QThreadPool& scaling) {
    // Started from a thread of the pool, which then takes a task too. The pool creates a thread for each
    // task while none is idle: each task keeps its thread until all have one.
    scaling.start([&scaling] {
        struct Gathering {
            std::mutex Lock;
            std::condition_variable All;
            int Arrived = 0;
        };
        const int count = scaling.maxThreadCount();
        // Shared by the tasks, which outlive the function that starts them.
        auto gathering = std::make_shared<Gathering>();
        for (int i = 0; i < count; ++i)
            scaling.start([gathering, count] {
                std::unique_lock lock(gathering->Lock);
                // The last to arrive wakes the others. With four threads and one busy elsewhere,
                // the other three give up after 100 ms.
                if (++gathering->Arrived == count)
                    gathering->All.notify_all();
                else
                    gathering->All.wait_for(lock, std::chrono::milliseconds(100),
                                            [&] { return gathering->Arrived == count; });
            });
    });
}

QSize ImageView::sizeHint() const {
    return picture.isNull() ? QSize(16, 16) : picture.size();
}

void ImageView::paintEvent(QPaintEvent*) {
    if (picture.isNull())
        return;
    QPainter painter(this);
    if (stretch) {
        // Smooth scaling is the dear part of painting a big picture: do it once per size.
        const QSize target = Target().SizeFor(picture.size());
        if (scaled.size() != target && !target.isEmpty()) {
            if (scaling && scaling->first == target)
                scaled = scaling->second.get(); // under way: waiting is sooner than doing it again
            else
                scaled = metafile ? RenderMetafile(*metafile, target, Qt::IgnoreAspectRatio)
                                  : picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // A future gives its result only once, and one for another size is of no use now.
            scaling.reset();
        }
        // A 300x150 copy in a 300x300 view is drawn 75 pixels down.
        painter.drawImage(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        return;
    }
    const QPoint topLeft((width() - picture.width()) / 2, (height() - picture.height()) / 2);
    painter.drawImage(topLeft, picture);
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit Clicked();
    // The base class ignores the event, so the parent widget gets the press too.
    QWidget::mousePressEvent(event);
}

} // namespace kavro
