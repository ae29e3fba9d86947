#pragma once
// The in-progress record of a run: while a run with journals goes on, the workstation keeps what its
// abandoned-run journal line and report would hold in a file of its own under inprogress/ on its own
// disk (so that no answer waits for a file server), scrambled under the report key, replaced whole after
// every answer and held locked for as long as the program lives. A program that dies leaves the record
// unlocked; the next program that prepares those journals writes it as the abandoned run it was,
// exactly once however many start together. A run whose line could not be written keeps its record,
// with the finished result, until the line is written.

#include "results/Journals.h"
#include "util/FileBackends.h"
#include "util/Random.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro {

/// The plain text of a record, and the entry it holds (nothing for a text that is no record).
std::string RunRecordText(const JournalEntry& entry);
std::optional<JournalEntry> ParseRunRecord(std::string_view text);

/// The record of the run on this workstation.
class RunRecorder {
public:
    RunRecorder() = default;
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    /// Makes the record hold `entry`, in `journalDir`'s inprogress/ (for the journals there, or for
    /// entry.JournalDir when that is given): the new content goes to a
    /// temporary file that then takes the record's name, so the record is always whole. False, with
    /// the last record kept, when it cannot be written; the run goes on regardless.
    bool Update(const QString& journalDir, const JournalEntry& entry, Random& random = ProgramRandom());
    /// Just before the run's line is appended (a BeforeResultLine): a mark beside the record tells the
    /// recovery of a kept record whether the line got into the journal after all. False without a record
    /// or when the mark cannot be written.
    bool MarkLine(std::string_view line, std::int64_t journalSize);
    /// The run's line could not be written (its end told the result servers): the record is made to hold
    /// `entry` (in `base`'s inprogress/, as Update) and let go, so that RecoverAbandonedRuns writes it once its
    /// journals take it. False when it could not be rewritten (it then holds the run as last recorded).
    bool Keep(const QString& base, const JournalEntry& entry, Random& random = ProgramRandom());
    /// Removes the record: the run has been recorded in the journals.
    void Finish();
    /// The record's path; empty when there is none.
    const QString& Path() const { return path; }

private:
    QString path;
    std::unique_ptr<SharedFile> held; ///< the record, open and locked
};

/// Writes every record for `journalDir` whose program is gone (those beside its journals, and this
/// workstation's) as the run it holds, abandoned or finished (subject, report file, result line) and
/// removes it; answers how many were written. Records whose runs go on are
/// left alone, and so is one whose journal line cannot be written now (the next start tries again).
/// A recovery killed at any point leaves the line written once. A record that cannot be read is moved
/// to inprogress/damaged and its name added to `setAside`.
/// The entries written from this workstation's own records are added to `ownWritten`, when given.
int RecoverAbandonedRuns(const QString& journalDir, Random& random = ProgramRandom(),
                         std::vector<QString>* setAside = nullptr, std::vector<JournalEntry>* ownWritten = nullptr);
/// Where this workstation keeps the records of its runs (in its inprogress/): the program directory
/// when it lies on the workstation's own disk, else the user's data directory. Writing there never waits
/// for a file server.
QString WorkstationRecordBase();
/// RecoverAbandonedRuns of the records in `base`'s inprogress/ that are for `journalDir`.
/// The entries written are added to `writtenEntries`, when given.
int RecoverKeptRuns(const QString& base, const QString& journalDir, Random& random = ProgramRandom(),
                    std::vector<QString>* setAside = nullptr, std::vector<JournalEntry>* writtenEntries = nullptr);

} // namespace kavro
