#pragma once
// A picture view like the exam author's image boxes: shows its picture centred at its own size, or
// stretched to the view, and reports clicks (a click on an answer picture chooses that answer).

#include <QImage>
#include <QWidget>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QThreadPool;

namespace kavro {

/// A picture decoded for a view: the image at its own size and, for a metafile, its records, so that it
/// is drawn afresh at the size it is shown and stretched lines and text stay sharp.
struct ViewPicture {
    QImage Image;
    std::shared_ptr<const std::string> Metafile;
    /// The image already stretched for a view (made ahead of the showing); used when its size is the one
    /// the view needs.
    QImage Scaled;
};

/// How a view stretches its picture: to View (empty: not stretched), keeping its proportions or not.
struct StretchTarget {
    QSize View;
    bool KeepAspect = false;
    /// The size a picture of `picture`'s size is drawn at; empty when it is drawn unstretched.
    QSize SizeFor(QSize picture) const;
};

/// Decodes `bytes` by the extension of `name`; a null image when the picture is damaged or of no known kind.
ViewPicture DecodeForView(const std::string& bytes, const QString& name);

class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);

    void SetPicture(const QImage& picture);
    void ClearPicture() { SetPicture(QImage()); }
    void Show(const ViewPicture& shown);
    /// Show(DecodeForView(bytes, name)); true when there is a picture.
    bool SetPictureBytes(const std::string& bytes, const QString& name);
    /// Shows what `other` shows (its metafile records included).
    void CopyPictureFrom(const ImageView& other);
    const QImage& Picture() const { return picture; }
    bool HasPicture() const { return !picture.isNull(); }

    /// Stretched pictures fill the view (keeping nothing of their aspect); others are centred.
    void SetStretch(bool on);
    bool Stretch() const { return stretch; }
    /// A stretched picture keeps its proportions: as large as the view allows, centred.
    void SetKeepAspect(bool on);
    /// How a picture shown now would be stretched.
    StretchTarget Target() const;
    /// Stretches the picture for the view's present size on `workers`, for a view about to be shown: its
    /// painting at that size takes the stretched picture instead of making it.
    void ScaleAhead(QThreadPool& workers);
    /// Smooth stretching spreads a large picture over Qt's global thread pool (`scaling`), which creates its
    /// threads on the way the first time, while the view waits for the picture: this has the pool start all
    /// of them now. A thread of the pool kept busy elsewhere holds the others back for a moment at most.
    static void StartScalingThreads(QThreadPool& scaling);

    QSize sizeHint() const override;

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage picture; ///< at its own size (a metafile drawn at its frame's size)
    QImage scaled;  ///< the picture stretched to the view's size, made at the first painting of that size
    std::shared_ptr<const std::string> metafile;                  ///< the records of a metafile picture, else null
    std::optional<std::pair<QSize, std::future<QImage>>> scaling; ///< being stretched ahead, to that size
    bool stretch = false;
    bool keepAspect = false;
};

} // namespace kavro
