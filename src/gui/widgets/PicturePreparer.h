#pragma once
// Pictures decoded, and stretched to the size their view shows them at, on worker threads before their
// page is shown: the next question's while the examinee reads the current one, and the pictures of a
// page side by side instead of one after the other. Each picture is decoded once; what was prepared is
// kept until it is shown or another set is prepared.

#include "exam/ExamPictures.h"
#include "gui/widgets/ImageView.h"

#include <QThreadPool>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace kavro {

class PicturePreparer {
public:
    PicturePreparer();
    ~PicturePreparer();
    PicturePreparer(const PicturePreparer&) = delete;
    PicturePreparer& operator=(const PicturePreparer&) = delete;

    /// Starts decoding `picture` for a view stretched as `target`, unless it is under way already.
    /// Metafiles are left to Take: they are drawn with the fonts of the interface thread.
    void Start(const ExamPicture& picture, const StretchTarget& target);
    /// Keeps only the pictures of `pictures` (each for its target) and starts those not under way.
    void KeepOnly(const std::vector<std::pair<const ExamPicture*, StretchTarget>>& pictures);
    /// The picture decoded for its view: what was prepared for it (waited for when still under way, and
    /// no longer kept), else decoded now.
    ViewPicture Take(const ExamPicture& picture);

private:
    struct Prepared {
        std::shared_ptr<const std::string> Bytes;
        QString Name;
        std::future<ViewPicture> Result;
    };
    std::vector<Prepared>::iterator Find(const ExamPicture& picture);

    // Its own threads: Qt's smooth scaling splits its work over the global pool and would wait behind
    // the decoding.
    QThreadPool workers;
    std::vector<Prepared> prepared;
};

} // namespace kavro
