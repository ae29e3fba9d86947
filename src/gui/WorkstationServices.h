#pragma once
// The services of a workstation as the program runs them: the journals of the journal directory with
// the report file and the in-progress record of each run, and the password register. Result servers and shares keep the
// base's behaviour (nothing sent, shares unreachable) until they are built.

#include "exam/ExamServices.h"
#include "files/TextLines.h"
#include "results/Journals.h"
#include "results/RunRecord.h"

#include <QDate>
#include <functional>

class QWidget;

namespace kavro {

/// The report file's text: the detailed report with all answers, as plain text.
std::string DetailedReportText(const RunContext& context);

class WorkstationServices : public ExamServices {
public:
    WorkstationServices();

    void PrepareJournals(const ExamSettings& settings) override;
    void WriteJournals(const RunContext& context) override;
    void RecordProgress(const RunContext& context) override;
    bool CheckExamineePassword(const RunContext& context) override;

    /// The window the password dialog and boxes belong to.
    QWidget* Window = nullptr;
    /// Today's date for journal lines, report names and register entries (injected by tests).
    std::function<QDate()> Today = [] { return QDate::currentDate(); };
    /// The text written to each report file.
    ReportTextSource ReportText;

    const JournalState& Journal() const { return journal; }

private:
    JournalState journal;
    RunRecorder runRecord;      ///< the in-progress record of the run going on
    TextLines passwordRegister; ///< the register as last read, kept for the life of the window
};

} // namespace kavro
