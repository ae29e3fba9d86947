#pragma once
// Where the pictures an exam names are found: in the container of a uniform exam, else on disk for a
// question file.

#include "files/ExamFiles.h"

#include <QString>
#include <string>
#include <string_view>

namespace kavro {

class StreamContainer;

/// A picture of the loaded exam: its bytes, and the name its format is told by.
struct ExamPicture {
    bool Found = false; ///< false: there is nothing to show and the view keeps what it shows
    std::string Bytes;  ///< empty for a container entry that does not exist (the view is then cleared)
    QString Name;
};

/// Looks up the picture `name` (as the exam writes it) of the loaded exam. The name is trimmed and cut
/// to 255 characters; 4 characters or fewer name no picture. A uniform exam answers its container's
/// entry of that name. A question file tries, in order, the name as a path, its file-name part
/// (PictureFileName) in the working directory, and that file-name part beside the exam; the first file
/// that exists is read, and one that cannot be read gives nothing. A picture over PictureSizeLimit is
/// found with no bytes, so that it shows as no picture.
ExamPicture FindExamPicture(std::string_view name, ExamKind kind, const StreamContainer* container,
                            const QString& examFile);

} // namespace kavro
