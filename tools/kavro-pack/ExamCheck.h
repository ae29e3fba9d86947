#pragma once
// The exam checker as kavro-pack runs it: on an author's text, a question file or a uniform exam file,
// with pictures found where the program would find them and decoded by the program's own decoders.

#include "exam/ExamChecker.h"

#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace kavro::pack {

/// Set by main: makes the Gui application that drawing a metafile needs, once.
extern std::function<void()> StartGuiApplication;

/// Checks the author's text `raw`, its pictures looked up by file-name part in `pictureDir`. A picture
/// that is not there is an error unless `missingPictureIsWarning` (a question file's pictures are
/// separate files that may be put beside it later).
std::vector<CheckMessage> CheckSourceText(const std::string& raw, const QString& pictureDir,
                                          bool missingPictureIsWarning = false);

/// Prints each message as "FILE:LINE: error: ..." (or warning) to `to`.
void PrintCheckMessages(std::FILE* to, const QString& file, const std::vector<CheckMessage>& messages);

/// For pack and scramble: checks the source and raises Failure listing the messages when there is an
/// error and `force` is not set, so that nothing is written. Otherwise answers the messages, which the
/// command prints once it has written its file.
std::vector<CheckMessage> CheckBeforeWriting(const QString& source, const std::string& raw, const QString& pictureDir,
                                             bool force, bool missingPictureIsWarning);

/// The picture `name` (as an exam writes it) for `dir` (see FindAuthorPicture). Empty when there is none
/// or the name is ambiguous.
QString FindPictureFile(const QString& dir, const std::string& name);

} // namespace kavro::pack
