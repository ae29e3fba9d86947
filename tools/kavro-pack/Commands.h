#pragma once
// The subcommands of kavro-pack. Each takes the arguments after its name, answers the exit code and
// raises Failure (or a core KavroError) for bad input.

#include <QStringList>

namespace kavro::pack {

int RunPack(const QStringList& args);
int RunUnpack(const QStringList& args);
int RunScramble(const QStringList& args);
int RunUnscramble(const QStringList& args);
int RunManager(const QStringList& args);
int RunText(const QStringList& args);
int RunCheck(const QStringList& args);
int RunJournal(const QStringList& args);
int RunRoster(const QStringList& args);
int RunImport(const QStringList& args);
int RunPrint(const QStringList& args);

} // namespace kavro::pack
