#pragma once
// The exam checker as kavro-pack runs it: on an author's text, a question file or a uniform exam file,
// with pictures found where the program would find them and decoded by the program's own decoders.

#include "exam/ExamChecker.h"

#include <QString>
#include <string>
#include <vector>

namespace kavro::pack {

/// Checks the author's text `raw` of `source`, its pictures looked up by file-name part in `pictureDir`.
std::vector<CheckMessage> CheckSourceText(const std::string& raw, const QString& pictureDir);

/// Prints each message as "FILE:LINE: error: ..." (or warning) to `to`.
void PrintCheckMessages(std::FILE* to, const QString& file, const std::vector<CheckMessage>& messages);

/// For pack and scramble: checks the source, prints what it finds to standard error, and raises
/// Failure when there is an error and `force` is not set, so that nothing is written.
void CheckBeforeWriting(const QString& source, const std::string& raw, const QString& pictureDir, bool force);

/// The picture `name` (as an exam writes it) in `dir`: its file-name part, any letter case when only
/// one file matches. Empty when there is none or the name is ambiguous.
QString FindPictureFile(const QString& dir, const std::string& name);

} // namespace kavro::pack
