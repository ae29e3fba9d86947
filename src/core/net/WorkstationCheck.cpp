/*
 * Runs the checks of a workstation and gathers each finding as a line of a WorkstationCheck, the
 * one object handed down through the functions here. An exam path goes straight to the exam check;
 * a manager path is read first, and each of its subjects then goes through the same exam check
 * under its own label. The exam check reads the settings, and those decide what follows: expiry,
 * journal directory, result servers, fonts. A step that fails adds its line and ends only the
 * checks that depend on it, so one run shows as many findings as it can. The verdict is worked out
 * from the lines when asked for and is not stored.
 */
#include "net/WorkstationCheck.h"

#include "exam/ExamServices.h"
#include "exam/SubjectManager.h"
#include "files/ExamFiles.h"
#include "files/LoadExamSettings.h"
#include "files/ManagerFile.h"
#include "files/StreamContainer.h"
#include "files/TextLines.h"
#include "net/NetworkModule.h"
#include "net/NetworkShares.h"
#include "net/ResultMessages.h"
#include "net/ResultServers.h"
#include "net/SmbClientLibrary.h"
#include "net/SmbFileBackend.h"
#include "texts/Cp1251.h"
#include "texts/Trim.h"
#include "util/CommandLine.h"
#include "util/FileBackends.h"
#include "util/KavroError.h"
#include "util/Paths.h"
#include "util/ShortDates.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <exception>
#include <set>

namespace kavro {

namespace {

// Journals, the examinee list and a report per run: a few megabytes last a lab for years.
constexpr std::int64_t FreeSpaceNeeded = 16 * 1024 * 1024;

// Exception texts are taken as Windows-1251 bytes, so they are converted here before they go into
// a line.
QString ErrorText(const std::exception& e) {
    return FromCp1251(e.what());
}

// Whole mebibytes, rounded down by the integer division: 16777215 bytes, one short of the needed
// 16 MB, shows as 15 MB free.
QString Megabytes(std::int64_t bytes) {
    return QStringLiteral("%1 MB free").arg(bytes / (1024 * 1024));
}

// Creates a file of its own in `dir`, writes to it and removes it again. For a share, the time the
// server gave the file is its clock.
bool ProbeWritable(const QString& dir, QString& detail, std::optional<qint64>& serverTime) {
    // The process id in the name keeps two checks running at once on this machine from using the
    // same probe file.
    const QString probe = JoinPath(dir, QStringLiteral(".kavro-check-%1.tmp").arg(QCoreApplication::applicationPid()));
    // Starts false, so a file that cannot be opened counts as not written; the chain below stops
    // at the first step that fails.
    bool written = false;
    {
        // The inner scope closes the file before its time is read and before it is removed; opened
        // with no sharing, it would otherwise still be held then. CreateNew refuses an existing
        // file, so nothing is overwritten.
        std::unique_ptr<SharedFile> file = OpenFile(probe, WriteShareNone, FileDisposition::CreateNew);
        written = file && file->WriteAll("check") && file->Sync();
    }
    // Left empty for a local directory or a failed write, and the callers then have no server
    // clock to compare.
    if (written && IsUncPath(probe))
        serverTime = ShareBackend().ModifiedTime(probe);
    // Tried even after a failed write, since a file that was created but not filled would stay
    // behind.
    const bool removed = BackendFor(probe).Remove(probe);
    if (!written)
        detail = QStringLiteral("cannot create a file in %1").arg(dir);
    else if (!removed)
        detail = QStringLiteral("a test file could not be removed: %1").arg(probe);
    // Both are required: a directory that takes files but does not let them go counts as a
    // failure, with its own text. On success detail is left as it was.
    return written && removed;
}

// Called only once the probe has shown the directory writable. A file can still refuse this
// account there, through its own rights or because another program holds it.
void CheckJournalFiles(const QString& dir, const QString& label, WorkstationCheck& check) {
    // The journals that exist must open for writing; opening changes nothing.
    for (const char* name : {"Journal.fqj", "JTema.fqj", "JSpisok.fqj"}) {
        const QString path = JoinPath(dir, QLatin1String(name));
        // A journal that does not exist yet is no finding and adds no line.
        if (!FileExists(path))
            continue;
        // The handle is a temporary, closed at the end of this statement, so the check does not
        // keep a journal held.
        const bool opens = OpenFile(path, ReadWriteShareRead) != nullptr;
        check.Add(label + QStringLiteral(": ") + QLatin1String(name), opens ? CheckState::Ok : CheckState::Fails,
                  opens ? QStringLiteral("writable") : QStringLiteral("cannot be opened for writing"));
    }
}

void CheckFreeSpace(const QString& dir, const QString& label, WorkstationCheck& check) {
    // Empty means the amount is not known. That gives a note and not a failure, unlike a known
    // amount below FreeSpaceNeeded.
    std::optional<std::int64_t> free;
    if (IsUncPath(dir)) {
        free = ShareBackend().FreeBytes(dir);
    } else {
        // bytesAvailable counts what this account may use, which can be less than all the free
        // blocks of the volume.
        const QStorageInfo storage(ToLocalPath(dir));
        if (storage.isValid() && storage.isReady())
            free = storage.bytesAvailable();
    }
    if (!free)
        check.Add(label + QStringLiteral(": free space"), CheckState::Note, QStringLiteral("not reported"));
    else
        check.Add(label + QStringLiteral(": free space"), *free >= FreeSpaceNeeded ? CheckState::Ok : CheckState::Fails,
                  Megabytes(*free));
}

void CheckClock(const QString& label, qint64 serverTime, const CheckSettings& settings, WorkstationCheck& check) {
    // Positive when this workstation is ahead of the server. With the default limits, a clock 75 s
    // behind gives -75, size 75, and so a note reading "-75 s against the file server"; 300 s
    // either way fails.
    const qint64 difference = QDateTime::currentSecsSinceEpoch() - serverTime;
    const qint64 size = difference < 0 ? -difference : difference;
    // The larger limit is tested first, because a difference past it is past the smaller one too.
    const CheckState state = size >= settings.ClockFailSeconds   ? CheckState::Fails
                             : size >= settings.ClockNoteSeconds ? CheckState::Note
                                                                 : CheckState::Ok;
    check.Add(label + QStringLiteral(": clock"), state,
              QStringLiteral("%1%2 s against the file server")
                  .arg(difference > 0 ? QStringLiteral("+") : QString())
                  .arg(difference));
}

void CheckResultServers(const ExamSettings& s, const QString& label, const CheckSettings& settings,
                        WorkstationCheck& check) {
    // The addresses are pointers into s, which has to outlive this array; it does, being the
    // caller's.
    const std::pair<bool, const std::string*> entries[] = {{s.ServerEnabled1, &s.ServerAddress1},
                                                           {s.ServerEnabled2, &s.ServerAddress2},
                                                           {s.ServerEnabled3, &s.ServerAddress3}};
    for (int slot = 1; slot <= 3; ++slot) {
        // Slots are counted from 1 for the line's text and from 0 in the array.
        const auto& [enabled, address] = entries[slot - 1];
        if (!enabled)
            continue;
        const QString what = label + QStringLiteral(": result server %1").arg(slot);
        std::uint32_t ip = 0;
        // Only the dotted form is accepted, so a host name entered as the address fails here
        // without any connection being tried.
        if (!ParseDottedIPv4(*address, ip)) {
            check.Add(what, CheckState::Fails,
                      QStringLiteral("\"%1\" is no dotted IPv4 address").arg(FromCp1251(*address)));
            continue;
        }
        const QString where = QStringLiteral("%1.%2.%3.%4:%5")
                                  .arg(ip >> 24)
                                  .arg(ip >> 16 & 0xff)
                                  .arg(ip >> 8 & 0xff)
                                  .arg(ip & 0xff)
                                  .arg(settings.ServerPort);
        QString error;
        // Asked for inside the loop, so an exam with no server enabled never needs the module, and
        // each enabled slot gets its own line when it cannot be loaded.
        NetworkModule* module = LoadNetworkModule(&error);
        if (!module) {
            check.Add(what, CheckState::Fails, where + QStringLiteral(": cannot be tried: ") + error);
            continue;
        }
        // May wait up to TimeoutMs for each slot, so three silent servers can hold up an exam's
        // check for three times that. The error text is used only when the server was not reached.
        const bool reached = module->Accepts(ip, settings.ServerPort, settings.TimeoutMs, error);
        check.Add(what, reached ? CheckState::Ok : CheckState::Fails,
                  reached ? where + QStringLiteral(" answers") : where + QStringLiteral(": ") + error);
    }
}

void CheckJournalDir(const ExamSettings& s, const QString& label, const CheckSettings& settings,
                     WorkstationCheck& check) {
    const QString dir = s.JournalDir;
    // Passwords need the journal directory too, as the register lies in it; only an exam using
    // neither can skip these checks.
    if (!s.KeepJournals && !s.UsePasswords) {
        check.Add(label + QStringLiteral(": journals"), CheckState::Ok, QStringLiteral("none kept"));
        return;
    }
    const QString what = label + QStringLiteral(": journal directory");
    const bool onShare = s.JournalOnShare;
    // Two backslashes alone stand for no share set. A share that is named but not in use means the
    // settings fell back to a local directory: a note, since the examination can still run.
    if (!onShare && s.SharePath != "\\\\")
        check.Add(label + QStringLiteral(": journal share"), CheckState::Note,
                  QStringLiteral("%1 cannot be reached: the program directory is used").arg(FromCp1251(s.SharePath)));
    else if (onShare)
        check.Add(label + QStringLiteral(": journal share"), CheckState::Ok,
                  QStringLiteral("%1 connected").arg(FromCp1251(s.SharePath)));
    QString detail;
    std::optional<qint64> serverTime;
    const bool writable = ProbeWritable(dir, detail, serverTime);
    check.Add(what, writable ? CheckState::Ok : CheckState::Fails,
              writable ? dir + QStringLiteral(" writable") : detail);
    // The checks below would fail for the same reason and only repeat it.
    if (!writable)
        return;
    CheckJournalFiles(dir, label, check);
    // Set only for a directory on a share whose server reported the probe file's time.
    if (serverTime)
        CheckClock(label, *serverTime, settings, check);
    CheckFreeSpace(dir, label, check);
}

// libsmbclient is loaded when a share path is first used; without it every such path fails as missing, so
// its absence is said once, before the lines it makes fail.
void CheckShareLibrary(const CheckSettings& settings, WorkstationCheck& check) {
    // This text is also the key by which an earlier report is found, so the search and the new
    // line must use the same string.
    const QString what = QStringLiteral("share library");
    // The lines themselves serve as the memory: a manager with twenty subjects on shares reports a
    // missing library once. A successful load adds no line.
    for (const CheckLine& line : check.Lines)
        if (line.What == what)
            return;
    if (!LoadSmbClient(settings.ShareLibrary))
        check.Add(what, CheckState::Fails,
                  QStringLiteral("%1 cannot be loaded: share paths need the package libsmbclient")
                      .arg(settings.ShareLibrary));
}

void CheckExam(const QString& examPath, const QString& label, const QString& programDir, const CheckSettings& settings,
               WorkstationCheck& check) {
    if (IsUncPath(examPath))
        CheckShareLibrary(settings, check);
    const QString exam = ResolveExamPath(examPath);
    // Saved at once, because later calls may change errno before it is looked at.
    const int error = errno;
    if (exam.isEmpty()) {
        // A share that refuses this workstation's login is no missing exam: the mend is on the server.
        const bool denied = IsUncPath(examPath) && (error == EACCES || error == EPERM);
        check.Add(label, CheckState::Fails,
                  denied ? QStringLiteral("access denied: %1 (the share refuses this login)").arg(examPath)
                         : QStringLiteral("not found: %1").arg(examPath));
        return;
    }
    TextLines text;
    StreamContainer container;
    ExamSettings s;
    TextLines scratch;
    SetupOutcome outcome = SetupOutcome::NoSetup;
    // Reading and interpreting the exam share one handler: after an exception the settings may be
    // half filled, so nothing below may use them.
    try {
        ReadExamText(exam, ExamFileKindOf(exam), text, container);
        SetupContext context;
        context.ProgramDir = programDir;
        context.ExamFile = exam;
        // No date: an expired exam that asks to be deleted must survive its check. Expiry is judged below.
        context.Today = QDate();
        // Connects for real with the exam's own login, so a share that refuses it shows up here
        // and not at the start of an examination.
        context.ConnectShare = [](const QString& path, const std::string& user, const std::string& password) {
            return ConnectNetworkShare(path, user, password);
        };
        // Fills s and decides the outcome; the checks below work from these two and do not read
        // the exam again.
        outcome = ReadExamSettings(text, s, context, scratch);
    } catch (const std::exception& e) {
        check.Add(label, CheckState::Fails, ErrorText(e));
        return;
    }
    // The journal share is known only now, and it can lie on a share although the exam itself is
    // local, so the library is checked a second time here.
    if (IsUncPath(FromCp1251(s.SharePath)) && s.SharePath != "\\\\")
        CheckShareLibrary(settings, check);
    if (outcome == SetupOutcome::NoSetup) {
        check.Add(label, CheckState::Fails, QStringLiteral("%1 has no [Setup] section").arg(exam));
        return;
    }
    check.Add(label, CheckState::Ok, exam);
    // An expiry text of four characters or fewer counts as no date set. An expired exam gets its
    // line and the other checks still run.
    if (s.ExpiryEnabled && s.ExpiryDate.size() > 4) {
        try {
            if (CompareDates(DayOrder::Before, ParseShortDate(s.ExpiryDate), settings.Time->Today()))
                check.Add(label + QStringLiteral(": expiry"), CheckState::Fails,
                          QStringLiteral("expired on %1").arg(FromCp1251(s.ExpiryDate)));
        } catch (const std::exception& e) {
            // A date that cannot be parsed is a failure of its own and does not end the exam's
            // check.
            check.Add(label + QStringLiteral(": expiry"), CheckState::Fails, ErrorText(e));
        }
    }
    // With no share and no local fallback there is no journal directory to probe, so this line
    // replaces those checks; the result servers are still tried.
    if (outcome == SetupOutcome::ShareUnreachable) {
        check.Add(
            label + QStringLiteral(": journal share"), CheckState::Fails,
            QStringLiteral("%1 cannot be reached and the exam allows no local journals").arg(FromCp1251(s.SharePath)));
    } else {
        CheckJournalDir(s, label, settings, check);
    }
    CheckResultServers(s, label, settings, check);
    // Collected without removing duplicates, eight for each exam that got this far; an exam that
    // could not be read adds none.
    for (const FontSpec* font : {&s.TitleTopFont, &s.SubjectFont, &s.TitleBottomFont, &s.AuthorFont,
                                 &s.InstructionsFont, &s.QuestionFont, &s.AnswerFont, &s.ResultFont})
        check.Fonts.push_back(*font);
}

void CheckManager(const QString& path, const QString& programDir, const CheckSettings& settings,
                  WorkstationCheck& check) {
    if (IsUncPath(path)) {
        CheckShareLibrary(settings, check);
        // errno is read only when FileExists has just returned false, with no call in between. A
        // file that is simply missing goes on to ReadManagerFile, whose exception gives the line.
        if (!FileExists(path) && (errno == EACCES || errno == EPERM)) {
            check.Add(QStringLiteral("subject manager"), CheckState::Fails,
                      QStringLiteral("access denied: %1 (the share refuses this login)").arg(path));
            return;
        }
    }
    ManagerFile manager;
    try {
        manager = ReadManagerFile(path);
    } catch (const std::exception& e) {
        check.Add(QStringLiteral("subject manager"), CheckState::Fails, ErrorText(e));
        return;
    }
    // A manager that opens but lists no subjects is a failure, as there would be nothing to choose
    // from.
    check.Add(QStringLiteral("subject manager"), manager.Entries().empty() ? CheckState::Fails : CheckState::Ok,
              QStringLiteral("%1: %2 subjects").arg(path).arg(manager.Entries().size()));
    const QString managerDir = DirectoryOf(path);
    // Shares already tried in this run, in lower case, so \\SRV\Exams and \\srv\exams are
    // connected once.
    std::set<QString> sharesSeen;
    for (const ManagerEntry& entry : manager.Entries()) {
        const QString label = QStringLiteral("«%1»").arg(FromCp1251(TrimBlanks(entry.Caption)));
        QString exam = FromCp1251(TrimBlanks(entry.Path));
        // A relative path is first tried as it stands, against the current directory, and only
        // then beside the manager file. Found in neither place, it stays unchanged, and the exam
        // check reports it by the name the manager gives.
        if (!IsUncPath(exam) && QDir::isRelativePath(ToLocalPath(exam)) && !FileExists(exam) &&
            FileExists(JoinPath(managerDir, exam)))
            exam = JoinPath(managerDir, exam);
        // The connection has to come before the exam check, which opens the file through it.
        if (IsExamOnShare(exam)) {
            const QString share = DirectoryOf(exam);
            // insert reports true only for a share not seen before, so the first subject on a
            // share decides which login is tried for it.
            if (sharesSeen.insert(share.toLower()).second) {
                // Copies of their own, so that the password can be wiped after use without
                // changing the manager's entry.
                std::string user(TrimBlanks(entry.User));
                std::string password(TrimBlanks(entry.Password));
                const int answer = ConnectNetworkShare(share, user, password);
                WipeSecret(password);
                const bool connected = ShareAccepted(answer);
                // Carries the share and the numeric answer only; user and password must stay out
                // of it, since lines are printed.
                check.Add(label + QStringLiteral(": share"), connected ? CheckState::Ok : CheckState::Fails,
                          connected ? share + QStringLiteral(" connected")
                                    : QStringLiteral("%1: error %2").arg(share).arg(answer));
            }
        }
        // Runs even when the share was refused: the exam may be reachable through a connection
        // that already exists.
        CheckExam(exam, label, programDir, settings, check);
    }
}

} // namespace

CheckSettings::CheckSettings() : ServerPort(ResultServerPort), ShareLibrary(QLatin1String(SmbClientLibraryName)) {}

// The texts are taken by value and moved into the line, so temporaries built by the callers are
// not copied.
void WorkstationCheck::Add(QString what, CheckState state, QString detail) {
    Lines.push_back({std::move(what), state, std::move(detail)});
}

// Notes do not count, and a check without lines has not failed.
bool WorkstationCheck::Failed() const {
    for (const CheckLine& line : Lines)
        if (line.State == CheckState::Fails)
            return true;
    return false;
}

// The three checks do not depend on each other, so an unwritable directory still gets its files
// looked for.
void CheckProgramFiles(const QString& programDir, WorkstationCheck& check, const QString& labGroup) {
    QString detail;
    // The probe asks for a place to put a server's time; no clock is compared for the program
    // directory.
    std::optional<qint64> unused;
    const bool writable = ProbeWritable(programDir, detail, unused);
    // The group hint is added only to a failure and only when a group was given; the single arg
    // call fills both places of %1.
    if (!writable && !labGroup.isEmpty())
        detail += QStringLiteral(": examinee accounts must be in group %1 (adduser ACCOUNT %1, then log in again)")
                      .arg(labGroup);
    check.Add(QStringLiteral("program directory"), writable ? CheckState::Ok : CheckState::Fails,
              writable ? programDir + QStringLiteral(" writable") : detail);
    // Found whatever the case of its letters, and the line shows the path as found. An empty
    // result means there is none.
    const QString language = FindFileAnyCase(JoinPath(programDir, QStringLiteral("Language.fll")));
    check.Add(QStringLiteral("language file"), language.isEmpty() ? CheckState::Fails : CheckState::Ok,
              language.isEmpty() ? QStringLiteral("no Language.fll in %1").arg(programDir) : language);
    const QString rules =
        FindFileAnyCase(JoinPath(JoinPath(programDir, QStringLiteral("SetDefault")), QStringLiteral("Rules.txt")));
    check.Add(QStringLiteral("rules"), rules.isEmpty() ? CheckState::Fails : CheckState::Ok,
              rules.isEmpty() ? QStringLiteral("no SetDefault/Rules.txt in %1").arg(programDir) : rules);
}

// Uses the same probe as the full check, so the two judge alike; the reason for a failure is
// dropped.
bool ProgramDirWritable(const QString& programDir) {
    QString detail;
    std::optional<qint64> unused;
    return ProbeWritable(programDir, detail, unused);
}

// The path alone decides the route. A single exam has no caption to be labelled by, so its lines
// begin with "exam".
void CheckExamFile(const QString& path, const QString& programDir, const CheckSettings& settings,
                   WorkstationCheck& check) {
    if (IsManagerPath(path))
        CheckManager(path, programDir, settings, check);
    else
        CheckExam(path, QStringLiteral("exam"), programDir, settings, check);
}

QString FormatCheckTable(const WorkstationCheck& check) {
    // Width of the longest label, found in a first pass because each row is padded to it; it stays
    // 0 when there are no lines.
    qsizetype width = 0;
    for (const CheckLine& line : check.Lines)
        width = std::max(width, line.What.size());
    QString out;
    for (const CheckLine& line : check.Lines) {
        // All three words take four characters, which keeps the next column aligned.
        const char* state = line.State == CheckState::Ok ? "ok  " : line.State == CheckState::Note ? "note" : "FAIL";
        // One arg call with all three texts replaces the places in a single pass, so a "%1" inside
        // a path or label is printed as it is and not filled in.
        out += QStringLiteral("%1  %2  %3\n").arg(QLatin1String(state), line.What.leftJustified(width), line.Detail);
    }
    // Ends the table even when it has no rows, and notes alone leave the verdict favourable.
    out += check.Failed() ? QStringLiteral("Something here would fail an examination.\n")
                          : QStringLiteral("Nothing here would fail an examination.\n");
    return out;
}

} // namespace kavro
