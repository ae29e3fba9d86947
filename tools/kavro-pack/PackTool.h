#pragma once
// Shared pieces of kavro-pack: argument parsing, reading inputs, writing outputs without ever
// replacing an input, and the key roles of the system's scrambled files.

#include <QString>
#include <QStringList>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kavro::pack {

/// A failure the user sees as "kavro-pack: <message>"; the message is UTF-8.
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

/// Wrong use of the command line (exit code 2 instead of 1).
class UsageError : public Failure {
public:
    using Failure::Failure;
};

/// Which flags (no value) and options (one value) a subcommand accepts.
struct OptionSpec {
    std::vector<std::string> Flags;
    std::vector<std::string> Valued;
};

struct Arguments {
    std::vector<QString> Positional;
    std::set<std::string> Flags;
    std::map<std::string, QString> Values;
    bool Help = false;

    bool Has(const std::string& flag) const { return Flags.count(flag) > 0; }
    QString Value(const std::string& option, const QString& fallback = {}) const;
};

/// Splits the subcommand's arguments; "--opt VALUE" and "--opt=VALUE" both work, "--" ends options.
/// Unknown options and a wrong number of positional arguments (unless --help) raise UsageError.
Arguments ParseArguments(const QStringList& args, const OptionSpec& spec, size_t positionalCount);

/// True when the system's language is Russian: the checker's messages are then in Russian.
bool RussianMessages();

/// UTF-8 form of a path or name for messages.
std::string Display(const QString& text);
/// UTF-8 form of Windows-1251 bytes for messages.
std::string DisplayCp1251(std::string_view bytes);
/// A name from a file, for a message: as DisplayCp1251, but a long one is cut and says how long it was.
std::string DisplayName(std::string_view bytes);

/// Why a file operation failed, in a few words ("no such file", "permission denied", "is a directory").
std::string Reason(int error);

/// The whole file, or Failure naming it and why.
std::string ReadInput(const QString& path);
/// An author's text file as Windows-1251 with CR LF (see SourceToCp1251); failures name the file.
std::string ReadSourceText(const QString& path);

/// True when both paths name one existing file (canonical path or device and inode agree).
bool SameFile(const QString& a, const QString& b);

/// Writes `bytes` to `output` by atomic replace; refuses when `output` is one of `inputs` or a directory.
/// A symbolic link at `output` is replaced, never followed.
void WriteOutput(const QString& output, std::string_view bytes, const std::vector<QString>& inputs);

/// Files written into a directory as one step: all of them appear, or none (what is written goes to a
/// temporary directory first). Without `force` a name that already exists in the directory (a file, a
/// directory, a link, dangling or not) is refused before anything is written; with it, files and links
/// are replaced, never followed.
void WriteIntoDirectory(const QString& dir, const std::vector<std::pair<QString, std::string>>& files, bool force);

/// Which built-in key (or its KAVRO_*_KEY setting) a file is scrambled with.
enum class KeyRole { Exam, Manager, Register, Report };

/// The role named on the command line ("exam", "manager", "register", "report"), else UsageError.
KeyRole ParseKeyRole(const QString& name);
std::string KeyOf(KeyRole role);

/// Seeds the program's generator so that every write picks its scrambling variant afresh.
void SeedRandom();

} // namespace kavro::pack
