#include "results/RunRecord.h"

#include "files/Codec.h"
#include "files/JournalLines.h"
#include "files/Keys.h"
#include "util/Paths.h"
#include "util/ProgramValues.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSysInfo>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>

namespace kavro {

namespace {

constexpr std::string_view FirstRecordMark = "KavroRun 1\r\n";
constexpr std::string_view SecondRecordMark = "KavroRun 2\r\n";
constexpr std::string_view RecordMark = "KavroRun 3\r\n";
constexpr QLatin1String RecordSuffix(".run");
// Beside a record whose line a recovery is writing: where the result journal ended before, and the line.
constexpr std::string_view LineMark = "KavroLine 1\r\n";
constexpr QLatin1String LineMarkSuffix(".run.line");
constexpr QLatin1String SetAsideDirectoryName("damaged");

QString InProgressDir(const QString& journalDir) {
    return JoinPath(journalDir, QLatin1String(InProgressDirectoryName));
}

std::vector<std::string_view> Split(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t at = line.find('@', start);
        fields.push_back(line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return fields;
        start = at + 1;
    }
}

bool Number(std::string_view text, int32_t& value) {
    const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && ptr == text.data() + text.size() && !text.empty();
}

struct MarkedLine {
    std::int64_t JournalSize = 0;
    std::string Line;
};

std::string LineMarkText(std::string_view line, std::int64_t journalSize) {
    std::string text(LineMark);
    text += std::to_string(journalSize);
    text += "\r\n";
    text += line;
    text += "\r\n";
    return text;
}

// The mark at `path` when it was written whole.
std::optional<MarkedLine> ReadLineMark(const QString& path) {
    if (!FileExists(path))
        return std::nullopt;
    const std::unique_ptr<SharedFile> file = OpenFile(path, ReadShareRead);
    const std::optional<std::string> content = file ? file->ReadAll() : std::nullopt;
    if (!content || !content->starts_with(LineMark) || !content->ends_with("\r\n"))
        return std::nullopt;
    std::string_view text(*content);
    text.remove_prefix(LineMark.size());
    text.remove_suffix(2);
    const size_t end = text.find("\r\n");
    MarkedLine mark;
    if (end == std::string_view::npos ||
        std::from_chars(text.data(), text.data() + end, mark.JournalSize).ptr != text.data() + end)
        return std::nullopt;
    mark.Line = std::string(text.substr(end + 2));
    if (mark.Line.find_first_of("\r\n") != std::string::npos)
        return std::nullopt;
    return mark;
}

// Whether the marked line is in the journal past the size it had when the mark was made.
bool JournalHolds(const QString& journal, const MarkedLine& mark) {
    const std::unique_ptr<SharedFile> file = OpenWithRetries(journal, ReadShareRead);
    const std::int64_t size = file ? file->Size() : -1;
    if (size < 0 || size < mark.JournalSize)
        return false;
    const std::optional<std::string> tail = file->ReadTail(static_cast<std::size_t>(size - mark.JournalSize));
    bool found = false;
    if (tail)
        ForEachJournalLine(*tail, [&](std::string_view line) { found = found || line == mark.Line; });
    return found;
}

// A file system that a server serves may hang like a share.
bool ServedOverNetwork(const QString& path) {
    const QStorageInfo storage(path);
    if (!storage.isValid() || !storage.isReady())
        return true;
    static const char* const network[] = {"nfs",       "nfs4",   "cifs", "smb3",       "smbfs", "ncpfs",
                                          "afs",       "9p",     "ceph", "coda",       "davfs", "fuse.sshfs",
                                          "glusterfs", "lustre", "gpfs", "fuse.davfs2"};
    const QByteArray type = storage.fileSystemType();
    return std::any_of(std::begin(network), std::end(network), [&type](const char* name) { return type == name; });
}

bool SameDirectory(QString a, QString b) {
    for (QString* dir : {&a, &b}) {
        while (dir->size() > 1 && (dir->endsWith(QLatin1Char('/')) || dir->endsWith(QLatin1Char('\\'))))
            dir->chop(1);
    }
    return a == b;
}

} // namespace

std::string RunRecordText(const JournalEntry& entry) {
    // One line of fields (none of them can hold "@" or a line break, but the journal directory, which is
    // last and taken whole), then the report text as it is.
    std::string text(RecordMark);
    text += entry.Date.toString(QStringLiteral("yyyyMMdd")).toStdString();
    for (const std::string& field :
         {JournalField(entry.Group), JournalField(entry.Name), JournalField(entry.SubjectFile),
          JournalField(entry.SubjectTitle), std::to_string(entry.QuestionCount), std::to_string(entry.GradeScale),
          entry.Marks, std::string(entry.WithReport ? "1" : "0"), std::string(entry.Unfinished ? "1" : "0"),
          std::to_string(entry.Percent), std::to_string(entry.Grade), JournalField(entry.ReportFile),
          std::string(entry.EndTold ? "1" : "0"), entry.JournalDir.toStdString()}) {
        text += '@';
        text += field;
    }
    text += "\r\n";
    text += entry.ReportText;
    return text;
}

std::optional<JournalEntry> ParseRunRecord(std::string_view text) {
    // The first records held abandoned runs only, for the journals they lay beside; the second knew no
    // end told.
    const int version = text.starts_with(FirstRecordMark)    ? 1
                        : text.starts_with(SecondRecordMark) ? 2
                        : text.starts_with(RecordMark)       ? 3
                                                             : 0;
    if (version == 0)
        return std::nullopt;
    text.remove_prefix(RecordMark.size());
    const size_t end = text.find("\r\n");
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view head = text.substr(0, end);
    const std::vector<std::string_view> f = Split(head);
    const size_t fields = version == 1 ? 9u : version == 2 ? 14u : 15u;
    if (f.size() < fields || (version == 1 && f.size() != 9))
        return std::nullopt;
    JournalEntry entry;
    entry.Date = QDate::fromString(QString::fromLatin1(f[0].data(), static_cast<qsizetype>(f[0].size())),
                                   QStringLiteral("yyyyMMdd"));
    int32_t questions = 0;
    if (!entry.Date.isValid() || !Number(f[5], questions) || !Number(f[6], entry.GradeScale) ||
        f[7].find_first_not_of("012") != std::string_view::npos || (f[8] != "0" && f[8] != "1"))
        return std::nullopt;
    entry.Group = std::string(f[1]);
    entry.Name = std::string(f[2]);
    entry.SubjectFile = std::string(f[3]);
    entry.SubjectTitle = std::string(f[4]);
    entry.QuestionCount = questions;
    entry.Marks = std::string(f[7]);
    entry.Unfinished = true;
    entry.WithReport = f[8] == "1";
    if (version >= 2) {
        if ((f[9] != "0" && f[9] != "1") || !Number(f[10], entry.Percent) || !Number(f[11], entry.Grade))
            return std::nullopt;
        entry.Unfinished = f[9] == "1";
        entry.ReportFile = std::string(f[12]);
        size_t last = 13;
        if (version == 3) {
            if (f[13] != "0" && f[13] != "1")
                return std::nullopt;
            entry.EndTold = f[13] == "1";
            last = 14;
        }
        const size_t dir = static_cast<size_t>(f[last].data() - head.data());
        entry.JournalDir = QString::fromStdString(std::string(head.substr(dir)));
    }
    entry.ReportText = std::string(text.substr(end + 2));
    return entry;
}

QString WorkstationRecordBase() {
    // The program directory is shared by the workstation's users, so a run that one left is recorded at
    // anyone's next start.
    const QString programDir = Program().ProgramDir;
    if (!programDir.isEmpty() && !IsUncPath(programDir) && !ServedOverNetwork(programDir))
        return programDir;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

bool RunRecorder::Update(const QString& journalDir, const JournalEntry& entry, Random& random) {
    const QString dir = InProgressDir(journalDir);
    FileBackend& backend = BackendFor(dir);
    if (path.isEmpty()) {
        if (!backend.MakeDirectories(dir))
            return false;
        static unsigned counter = 0;
        path = JoinPath(dir, QStringLiteral("%1-%2-%3-%4")
                                     .arg(QSysInfo::machineHostName().left(40))
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(QDateTime::currentMSecsSinceEpoch())
                                     .arg(++counter) +
                                 RecordSuffix);
    }
    MemoryStream scrambled;
    ScrambleStream(MemoryStream(RunRecordText(entry)), scrambled, ReportFileKey(), random);
    if (!backend.CanRenameOpenFile()) {
        // Where an open file cannot take another's name (a share), a record given up for a rename even for
        // a moment would be written by another workstation's recovery while its run goes on. It is held
        // from its creation instead and rewritten in place; a crash in the middle of that rewrite leaves a
        // record that reads as none, which recovery then leaves alone.
        if (held && held->WriteAll(scrambled.Data()) && held->Sync())
            return true;
        // A server that went away and came back has forgotten the open: the record is taken again.
        held.reset();
        held = backend.Open(path, WriteShareRead, FileDisposition::OpenAlways);
        return held && held->WriteAll(scrambled.Data()) && held->Sync();
    }
    for (int tries = 0; tries < 3; ++tries) {
        TemporaryFile next = CreateTemporaryFile(dir);
        if (!next.File)
            return false;
        if (!next.File->WriteAll(scrambled.Data()) || !next.File->Sync()) {
            backend.Remove(next.Path);
            return false;
        }
        // The new file is locked before it takes the name, so the name never stands for an unlocked record.
        if (!backend.Rename(next.Path, path)) {
            if (!backend.Exists(next.Path))
                continue; // taken for a dead writer's by a cleaner in between: write it again
            backend.Remove(next.Path);
            return false;
        }
        // Whoever opened the old record before the rename finds it empty once it gets the lock.
        if (held)
            held->WriteAll({});
        held = std::move(next.File);
        return true;
    }
    return false;
}

bool RunRecorder::MarkLine(std::string_view line, std::int64_t journalSize) {
    if (path.isEmpty())
        return false;
    const QString mark = path + LineMarkSuffix.mid(RecordSuffix.size());
    ForceDeleteFile(mark);
    return WriteNewFile(mark, LineMarkText(line, journalSize)) == NewFile::Written;
}

bool RunRecorder::Keep(const QString& base, const JournalEntry& entry, Random& random) {
    JournalEntry ended = entry;
    ended.EndTold = true;
    const bool kept = Update(base, ended, random);
    held.reset();
    path.clear();
    return kept;
}

void RunRecorder::Finish() {
    if (!path.isEmpty())
        ForceDeleteFile(path + LineMarkSuffix.mid(RecordSuffix.size()));
    if (held) {
        FileBackend& backend = BackendFor(path);
        if (backend.CanRenameOpenFile()) {
            backend.Remove(path);
            held->WriteAll({});
            held.reset();
        } else {
            // A share deletes no file that is open: emptied first, so that a recovery that takes it in
            // between writes nothing, then let go and removed. A server that went away meanwhile has
            // forgotten the open: the record is opened again, waiting for the server as a journal does.
            bool emptied = held->WriteAll({});
            held.reset();
            if (!emptied) {
                if (auto again = OpenWithRetries(path, ReadWriteShareNone))
                    again->WriteAll({});
            }
            backend.Remove(path);
        }
    }
    path.clear();
}

int RecoverAbandonedRuns(const QString& journalDir, Random& random, std::vector<QString>* setAside,
                         std::vector<JournalEntry>* ownWritten) {
    const QString own = WorkstationRecordBase();
    const bool ownHere = !own.isEmpty() && SameDirectory(own, journalDir);
    int recorded = RecoverKeptRuns(journalDir, journalDir, random, setAside, ownHere ? ownWritten : nullptr);
    if (!own.isEmpty() && !ownHere)
        recorded += RecoverKeptRuns(own, journalDir, random, setAside, ownWritten);
    return recorded;
}

int RecoverKeptRuns(const QString& base, const QString& journalDir, Random& random, std::vector<QString>* setAside,
                    std::vector<JournalEntry>* writtenEntries) {
    const QString dir = InProgressDir(base);
    const QString journal = JoinPath(journalDir, QLatin1String(ResultJournalName));
    FileBackend& backend = BackendFor(dir);
    RemoveStaleTemporaries(dir);
    int recorded = 0;
    for (const QString& name : backend.ListFiles(dir)) {
        const QString path = JoinPath(dir, name);
        if (name.endsWith(LineMarkSuffix)) {
            // A mark outlives its record only when a recovery died after the record was gone.
            if (!backend.Exists(path.chopped(LineMarkSuffix.size() - RecordSuffix.size())))
                backend.Remove(path);
            continue;
        }
        if (!name.endsWith(RecordSuffix))
            continue;
        // A lock we can take means that the program of the run is gone; while we hold it no other
        // workstation can take it, and before we let it go the file is removed and emptied.
        std::unique_ptr<SharedFile> file = backend.Open(path, ReadWriteShareNone, FileDisposition::OpenExisting);
        if (!file)
            continue;
        const std::optional<std::string> content = file->ReadAll();
        if (!content)
            continue; // unreadable now (a share that does not answer): the next start reads it again
        if (content->empty()) {
            // Replaced or finished meanwhile. Locally the name already stands for another file; on a
            // share it is the finished record itself, which its program could not delete while it held it.
            if (!backend.CanRenameOpenFile()) {
                file.reset();
                backend.Remove(path);
            }
            continue;
        }
        const std::optional<JournalEntry> entry = ParseRunRecord(UnscrambleBytes(*content, ReportFileKey(), {}));
        if (!entry) {
            // Moved where no start looks again, so that it is reported once and can still be read by hand.
            const QString aside = JoinPath(dir, SetAsideDirectoryName);
            backend.MakeDirectories(aside);
            if (!backend.CanRenameOpenFile())
                file.reset();
            if (backend.Rename(path, JoinPath(aside, name)) && setAside)
                setAside->push_back(name);
            continue;
        }
        if (!SameDirectory(entry->JournalDir.isEmpty() ? base : entry->JournalDir, journalDir))
            continue; // another exam's journals: written when they are prepared
        // The line and the record's removal are two steps: the mark made just before the line tells a
        // recovery that comes after a killed one whether the line is already in the journal.
        const QString markPath = path + LineMarkSuffix.mid(RecordSuffix.size());
        bool written = false;
        if (const std::optional<MarkedLine> mark = ReadLineMark(markPath)) {
            written = JournalHolds(journal, *mark) || AppendLineToFile(journal, mark->Line, WriteShareRead);
        } else {
            ForceDeleteFile(markPath); // not written whole: its line never was
            JournalState state;        // a subject of its own, looked up afresh
            written = WriteJournalEntry(
                journalDir, *entry, state, random, [&](std::string_view line, std::int64_t journalSize) {
                    return WriteNewFile(markPath, LineMarkText(line, journalSize)) == NewFile::Written;
                });
        }
        if (!written)
            continue;
        if (backend.CanRenameOpenFile()) {
            backend.Remove(path);
            file->WriteAll({});
        } else {
            file->WriteAll({});
            file.reset();
            backend.Remove(path);
        }
        ForceDeleteFile(markPath);
        ++recorded;
        if (writtenEntries)
            writtenEntries->push_back(*entry);
    }
    return recorded;
}

} // namespace kavro
