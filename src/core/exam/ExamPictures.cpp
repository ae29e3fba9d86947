/*
 * Turns a picture name, as an exam writes it, into the picture's bytes and a name to tell its
 * format by. The name is trimmed and cut first, and one that is too short ends the search. A
 * uniform exam with a container is answered from that container alone; a question file tries up to
 * three paths on disk and stops at the first that exists. Both ways look at the size before
 * reading.
 */
#include "exam/ExamPictures.h"

#include "files/ExamSource.h"
#include "files/Limits.h"
#include "files/QuestionCount.h"
#include "files/StreamContainer.h"
#include "texts/Cp1251.h"
#include "texts/Trim.h"
#include "util/FileBackends.h"
#include "util/KavroError.h"
#include "util/Paths.h"

#include <QFileInfo>
#include <algorithm>

namespace kavro {

namespace {

constexpr size_t MaxNameLength = 255;

} // namespace

ExamPicture FindExamPicture(std::string_view rawName, ExamKind kind, const StreamContainer* container,
                            const QString& examFile) {
    const std::string_view name = TrimBlanks(rawName).substr(0, MaxNameLength);
    ExamPicture picture;
    if (name.size() <= LongestNoPictureName)
        return picture;
    // A picture larger than any picture can be (a sparse file of gigabytes) is no picture: reading it
    // would only take the memory.
    const std::uint64_t limit = PictureSizeLimit();
    if (kind == ExamKind::Uniform && container) {
        picture.Found = true;
        picture.Name = FromCp1251(name);
        // Found is already true, so returning without bytes clears the view instead of leaving the
        // previous picture in it.
        if (container->StreamSize(name) > limit)
            return picture;
        MemoryStream stream;
        container->GetStream(name, stream);
        picture.Bytes = std::move(stream.Data());
        return picture;
    }
    if (kind != ExamKind::QuestionFile)
        return picture;
    const QString fileName = FromCp1251(PictureFileName(name));
    const QString written = FromCp1251(name);
    // An exam on a share keeps its directory as a UNC path, which the share backend serves.
    const QString examDir =
        IsUncPath(examFile)
            ? examFile.left(std::max(examFile.lastIndexOf(QLatin1Char('\\')), examFile.lastIndexOf(QLatin1Char('/'))))
            : QFileInfo(ToLocalPath(examFile)).absolutePath();
    // A UNC name must not go through ToLocalPath: it is passed on as written, for the share
    // backend.
    const QString candidates[] = {IsUncPath(written) ? written : ToLocalPath(written), fileName,
                                  JoinPath(examDir, fileName)};
    for (const QString& wanted : candidates) {
        const QString candidate = wanted.isEmpty() ? QString() : FindFileAnyCase(wanted);
        if (candidate.isEmpty())
            continue;
        if (static_cast<std::uint64_t>(FileSizeOf(candidate)) > limit) {
            picture.Found = true;
            picture.Name = candidate;
            return picture;
        }
        try {
            picture.Bytes = ReadWholeFile(candidate);
        } catch (const KavroError&) {
            // A file that exists but cannot be read ends the search. Found is still false, and the
            // later candidates are not tried.
            return picture;
        }
        picture.Found = true;
        picture.Name = candidate;
        return picture;
    }
    return picture;
}

} // namespace kavro
