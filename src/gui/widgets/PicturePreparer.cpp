/*
 * Decodes and stretches exam pictures on pool threads before they are needed. KeepOnly drops the
 * entries no longer wanted and starts the missing ones; Take hands a result out once, waiting if
 * it is still being made, or decodes on the spot when there is none. Entries are matched by name
 * and full bytes, not by target size. The tasks never touch the list, so it needs no lock.
 */
#include "gui/widgets/PicturePreparer.h"

#include "pictures/PictureDecoder.h"

#include <algorithm>

namespace kavro {

PicturePreparer::PicturePreparer() = default;

PicturePreparer::~PicturePreparer() {
    // The work left refers to nothing of ours, but it is not to outlive the window for nothing.
    workers.clear();
    workers.waitForDone();
}

std::vector<PicturePreparer::Prepared>::iterator PicturePreparer::Find(const ExamPicture& picture) {
    return std::find_if(prepared.begin(), prepared.end(),
                        [&](const Prepared& p) { return p.Name == picture.Name && *p.Bytes == picture.Bytes; });
}

void PicturePreparer::Start(const ExamPicture& picture, const StretchTarget& target) {
    // Metafiles are left to Take, whose DecodeForView keeps their records.
    if (!picture.Found || picture.Bytes.empty() || PictureFormatOf(picture.Name) == PictureFormat::Metafile ||
        Find(picture) != prepared.end())
        return;
    // One copy serves both entry and task, so the entry may be erased while the task still runs.
    auto bytes = std::make_shared<const std::string>(picture.Bytes);
    auto task = std::make_shared<std::packaged_task<ViewPicture()>>([bytes, name = picture.Name, target] {
        ViewPicture shown{DecodePicture(*bytes, name), nullptr, QImage()};
        // Empty for an unstretched view: the picture is then only decoded.
        const QSize size = target.SizeFor(shown.Image.size());
        if (!shown.Image.isNull() && !size.isEmpty())
            shown.Scaled = shown.Image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return shown;
    });
    prepared.push_back({std::move(bytes), picture.Name, task->get_future()});
    workers.start([task] { (*task)(); });
}

void PicturePreparer::KeepOnly(const std::vector<std::pair<const ExamPicture*, StretchTarget>>& pictures) {
    std::erase_if(prepared, [&](const Prepared& p) {
        return std::none_of(pictures.begin(), pictures.end(), [&](const auto& wanted) {
            return p.Name == wanted.first->Name && *p.Bytes == wanted.first->Bytes;
        });
    });
    for (const auto& [picture, target] : pictures)
        Start(*picture, target);
}

ViewPicture PicturePreparer::Take(const ExamPicture& picture) {
    const auto it = Find(picture);
    if (it == prepared.end())
        return DecodeForView(picture.Bytes, picture.Name);
    ViewPicture shown = it->Result.get();
    prepared.erase(it);
    return shown;
}

} // namespace kavro
