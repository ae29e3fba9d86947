#pragma once
// A picture view like the exam author's image boxes: shows its picture centred at its own size, or
// stretched to the view, and reports clicks (a click on an answer picture chooses that answer).

#include <QImage>
#include <QWidget>

namespace kavro {

class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);

    void SetPicture(const QImage& picture);
    void ClearPicture() { SetPicture(QImage()); }
    const QImage& Picture() const { return picture; }
    bool HasPicture() const { return !picture.isNull(); }

    /// Stretched pictures fill the view (keeping nothing of their aspect); others are centred.
    void SetStretch(bool on);
    bool Stretch() const { return stretch; }
    /// A stretched picture keeps its proportions: as large as the view allows, centred.
    void SetKeepAspect(bool on);

    QSize sizeHint() const override;

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage picture;
    QImage scaled; ///< the picture stretched to the view's size, made at the first painting of that size
    bool stretch = false;
    bool keepAspect = false;
};

} // namespace kavro
