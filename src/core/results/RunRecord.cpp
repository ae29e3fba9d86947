#include "results/RunRecord.h"

#include "files/Codec.h"
#include "files/Keys.h"
#include "util/Paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSysInfo>

#include <charconv>

namespace kavro {

namespace {

constexpr std::string_view RecordMark = "KavroRun 1\r\n";
constexpr QLatin1String RecordSuffix(".run");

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

} // namespace

std::string RunRecordText(const JournalEntry& entry) {
    // One line of fields (none of them can hold "@" or a line break), then the report text as it is.
    std::string text(RecordMark);
    text += entry.Date.toString(QStringLiteral("yyyyMMdd")).toStdString();
    for (const std::string& field :
         {JournalField(entry.Group), JournalField(entry.Name), JournalField(entry.SubjectFile),
          JournalField(entry.SubjectTitle), std::to_string(entry.QuestionCount), std::to_string(entry.GradeScale),
          entry.Marks, std::string(entry.WithReport ? "1" : "0")}) {
        text += '@';
        text += field;
    }
    text += "\r\n";
    text += entry.ReportText;
    return text;
}

std::optional<JournalEntry> ParseRunRecord(std::string_view text) {
    if (!text.starts_with(RecordMark))
        return std::nullopt;
    text.remove_prefix(RecordMark.size());
    const size_t end = text.find("\r\n");
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::vector<std::string_view> f = Split(text.substr(0, end));
    if (f.size() != 9)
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
    entry.ReportText = std::string(text.substr(end + 2));
    return entry;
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

void RunRecorder::Finish() {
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

int RecoverAbandonedRuns(const QString& journalDir, Random& random) {
    const QString dir = InProgressDir(journalDir);
    FileBackend& backend = BackendFor(dir);
    RemoveStaleTemporaries(dir);
    int recorded = 0;
    for (const QString& name : backend.ListFiles(dir)) {
        if (!name.endsWith(RecordSuffix))
            continue;
        const QString path = JoinPath(dir, name);
        // A lock we can take means that the program of the run is gone; while we hold it no other
        // workstation can take it, and before we let it go the file is removed and emptied.
        std::unique_ptr<SharedFile> file = backend.Open(path, ReadWriteShareNone, FileDisposition::OpenExisting);
        if (!file)
            continue;
        const std::optional<std::string> content = file->ReadAll();
        if (!content)
            continue;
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
        if (!entry)
            continue;
        JournalState state; // a subject of its own, looked up afresh
        if (!WriteJournalEntry(journalDir, *entry, state, random))
            continue;
        if (backend.CanRenameOpenFile()) {
            backend.Remove(path);
            file->WriteAll({});
        } else {
            file->WriteAll({});
            file.reset();
            backend.Remove(path);
        }
        ++recorded;
    }
    return recorded;
}

} // namespace kavro
