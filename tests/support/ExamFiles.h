#pragma once
// Exam files made by tests from UTF-8 section text: uniform (.ukv, container + pictures) and
// question files (.fkv, plain or scrambled).

#include <QString>
#include <map>
#include <string>

namespace kavro::test {

/// The Windows-1251 bytes of a UTF-8 text, with its line ends turned into CR LF.
std::string Cp1251Text(const std::string& utf8);

/// Writes `path` as a uniform exam holding `utf8Text` and the named pictures.
void WriteUniformExam(const QString& path, const std::string& utf8Text,
                      const std::map<std::string, std::string>& pictures = {}, bool compressed = true);

/// Makes `directory` the program's directory, with the shipped language file in it; the other
/// program-wide values start afresh.
void UseProgramDir(const QString& directory);

/// Writes `path` as a question file, scrambled or as plain text.
void WriteQuestionFile(const QString& path, const std::string& utf8Text, bool scrambled);

/// Writes `path` as a subject-manager file holding the lines of `utf8Text`, scrambled with the manager key.
void WriteManagerFile(const QString& path, const std::string& utf8Text);

} // namespace kavro::test
