#pragma once
// The picture preview: one window at a time, the picture at its own size (scaled down to fit the screen),
// moved by dragging it.

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QSize>

namespace kavro {

class ImageView;

class PicturePreview : public QDialog {
    Q_OBJECT
public:
    PicturePreview(const ImageView& source, QWidget* owner);
    ~PicturePreview() override;

    ImageView* Image() const { return image; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ImageView* image;
    QPoint lastPosition;
    QSize shownOnPage; ///< the size the picture had on the page it came from

    bool cursorOverridden = false;
};

/// Opens a preview of what `source` shows, owned by `owner`, closing the one already open.
PicturePreview* ShowPreview(const ImageView& source, QWidget* owner);

/// True while a preview window exists.
bool PreviewOpen();

/// Closes the open preview, if any (a timed-out question does this).
void ClosePreview();

} // namespace kavro
