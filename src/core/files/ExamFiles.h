#pragma once
// The two kinds of exam file. A uniform file (.ukv) is a scrambled container of the exam's section
// text and its pictures; a question file (.fkv) is the section text alone, scrambled or plain, with its
// pictures beside it. The program, kavro-pack and the tests read and write them through these.

#include "util/Random.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro {

class StreamContainer;

/// What an exam path names, by its extension (the main window keeps it as ExamFileKind).
enum class ExamKind { None = 0, Uniform = 1, QuestionFile = 2 };

/// The container entry that holds a uniform exam's section text.
inline constexpr std::string_view ExamTextEntry = "unifileexam";

/// A question file that begins with this is plain section text, not scrambled. Uniform files have no
/// plain form: they are always read with an empty marker.
inline constexpr std::string_view PlainExamMarker = "[Setup]";

/// Unscrambles the bytes of a uniform exam file under `key` and loads them into `container`. Damage
/// raises ECorruptFile; an empty file raises EReadError.
void LoadUniformExam(std::string_view fileBytes, std::string_view key, StreamContainer& container);

/// True when the container holds the entry ExamTextEntry (in any letter case).
bool HasExamText(const StreamContainer& container);

/// The section text a loaded uniform exam holds; empty when it has no ExamTextEntry.
std::string UniformExamText(const StreamContainer& container);

/// The bytes of a uniform exam file: a container of `text` as ExamTextEntry followed by the pictures
/// (name, bytes) in their order, compressed when `compressed`, scrambled under the exam key.
std::string BuildUniformExam(std::string text, const std::vector<std::pair<std::string, std::string>>& pictures,
                             bool compressed, Random& random = ProgramRandom());

} // namespace kavro
