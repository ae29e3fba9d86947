#pragma once
// The workstation self-check (kavro --check): what would fail an examination here, found before the
// examinees sit down. Every probe is put back (a file created is removed, a connection made is closed);
// no credential of an exam or manager file is ever part of a line.

#include "files/FontSpec.h"
#include "util/Clock.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace kavro {

enum class CheckState { Ok, Note, Fails };

struct CheckLine {
    QString What;
    CheckState State = CheckState::Ok;
    QString Detail;
};

struct CheckSettings {
    std::uint16_t ServerPort; ///< the result servers' port (tests use their own)
    int TimeoutMs = 3000;     ///< for each result server
    qint64 ClockNoteSeconds = 60;
    qint64 ClockFailSeconds = 300;      ///< domain logins are refused past five minutes
    QString ShareLibrary;               ///< libsmbclient, loaded when a share path is checked
    const Clock* Time = &SystemClock(); ///< what an exam's expiry is judged by
    CheckSettings();
};

class WorkstationCheck {
public:
    std::vector<CheckLine> Lines;
    /// The fonts the checked exams name, for the check of the screen side.
    std::vector<FontSpec> Fonts;

    void Add(QString what, CheckState state, QString detail);
    bool Failed() const;
};

/// The program directory writable, the language file and rules present in it. `labGroup`, for an installed
/// program, is the group whose members write the lab directory: a directory this account cannot write names it.
void CheckProgramFiles(const QString& programDir, WorkstationCheck& check, const QString& labGroup = {});

/// Whether this account can create files in the program directory (a file is made and removed again).
bool ProgramDirWritable(const QString& programDir);

/// An exam (.ukv, .fkv), or each subject of a subject-manager file (.fqm): the file opens, the journal
/// directory is reachable and writable (with the clock of a share's server against this one and the
/// free space there), the subjects' shares connect, each result server answers on its port.
void CheckExamFile(const QString& path, const QString& programDir, const CheckSettings& settings,
                   WorkstationCheck& check);

/// The lines as an aligned table, one line each, ending with the overall verdict.
QString FormatCheckTable(const WorkstationCheck& check);

} // namespace kavro
