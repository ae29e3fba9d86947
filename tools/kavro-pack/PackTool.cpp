#include "PackTool.h"

#include "files/ExamSource.h"
#include "files/Keys.h"
#include "texts/Cp1251.h"
#include "util/KavroError.h"
#include "util/Random.h"
#include "util/UFile.h"

#include <QFileInfo>
#include <algorithm>
#include <random>
#include <sys/stat.h>

namespace kavro::pack {

QString Arguments::Value(const std::string& option, const QString& fallback) const {
    const auto it = values.find(option);
    return it == values.end() ? fallback : it->second;
}

Arguments ParseArguments(const QStringList& args, const OptionSpec& spec, size_t positionalCount) {
    Arguments parsed;
    auto known = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    bool optionsDone = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (optionsDone || !arg.startsWith(QLatin1String("--"))) {
            parsed.positional.push_back(arg);
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsDone = true;
            continue;
        }
        const qsizetype equals = arg.indexOf(QLatin1Char('='));
        const std::string name = arg.mid(2, equals < 0 ? -1 : equals - 2).toStdString();
        if (name == "help" && equals < 0) {
            parsed.help = true;
        } else if (known(spec.flags, name) && equals < 0) {
            parsed.flags.insert(name);
        } else if (known(spec.valued, name)) {
            if (equals >= 0) {
                parsed.values[name] = arg.mid(equals + 1);
            } else if (i + 1 < args.size()) {
                parsed.values[name] = args.at(++i);
            } else {
                throw UsageError("--" + name + " needs a value");
            }
        } else {
            throw UsageError("unknown option " + Display(arg));
        }
    }
    if (!parsed.help && parsed.positional.size() != positionalCount)
        throw UsageError("expected " + std::to_string(positionalCount) + " argument" +
                         (positionalCount == 1 ? "" : "s") + ", got " + std::to_string(parsed.positional.size()) +
                         " (see --help)");
    return parsed;
}

std::string Display(const QString& text) {
    return text.toUtf8().toStdString();
}

std::string DisplayCp1251(std::string_view bytes) {
    return Display(FromCp1251(bytes));
}

std::string ReadInput(const QString& path) {
    if (!QFileInfo(path).isFile())
        throw Failure("cannot read " + Display(path) + ": no such file");
    try {
        return ReadWholeFile(path);
    } catch (const KavroError&) {
        throw Failure("cannot read " + Display(path));
    }
}

std::string ReadSourceText(const QString& path) {
    const std::string raw = ReadInput(path);
    try {
        return SourceToCp1251(raw);
    } catch (const KavroError& e) {
        throw Failure(Display(path) + ": " + DisplayCp1251(e.what()));
    }
}

bool SameFile(const QString& a, const QString& b) {
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (!first.exists() || !second.exists())
        return false;
    if (first.canonicalFilePath() == second.canonicalFilePath())
        return true;
    // Hard links have different canonical paths but are one file.
    struct stat sa {};
    struct stat sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void WriteOutput(const QString& output, std::string_view bytes, const std::vector<QString>& inputs) {
    for (const QString& input : inputs)
        if (SameFile(output, input))
            throw Failure("refusing to overwrite the input file " + Display(input));
    if (QFileInfo(output).isDir())
        throw Failure("cannot write " + Display(output) + ": it is a directory");
    try {
        WriteWholeFile(output, bytes);
    } catch (const KavroError&) {
        throw Failure("cannot write " + Display(output));
    }
}

KeyRole ParseKeyRole(const QString& name) {
    if (name == QLatin1String("exam"))
        return KeyRole::Exam;
    if (name == QLatin1String("manager"))
        return KeyRole::Manager;
    if (name == QLatin1String("register"))
        return KeyRole::Register;
    if (name == QLatin1String("report"))
        return KeyRole::Report;
    throw UsageError("unknown key role " + Display(name) + " (exam, manager, register or report)");
}

std::string KeyOf(KeyRole role) {
    switch (role) {
    case KeyRole::Exam:
        return ExamFileKey();
    case KeyRole::Manager:
        return ManagerFileKey();
    case KeyRole::Register:
        return RegisterFileKey();
    case KeyRole::Report:
        return ReportFileKey();
    }
    return ExamFileKey();
}

void SeedRandom() {
    std::random_device device;
    ProgramRandom().Seed(device());
}

} // namespace kavro::pack
