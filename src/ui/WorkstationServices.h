#pragma once
// The services of a workstation as the program runs them: the journals of the journal directory. The
// password register, result servers and shares keep the base's behaviour until they are plugged in.

#include "exam/ExamServices.h"
#include "results/Journals.h"

#include <QDate>
#include <functional>

namespace kavro {

/// A plain text of the run for its report file: title, examinee, one line per question (its mark and
/// time), and the result. Stands in until the detailed report's plain text is plugged in.
std::string RunReportText(const RunContext& context);

class WorkstationServices : public ExamServices {
public:
    WorkstationServices();

    void PrepareJournals(const ExamSettings& settings) override;
    void WriteJournals(const RunContext& context) override;

    /// Today's date for journal lines and report names (injected by tests).
    std::function<QDate()> Today = [] { return QDate::currentDate(); };
    /// The text written to each report file: the one place where the report builder plugs in.
    ReportTextSource ReportText;

    const JournalState& Journal() const { return journal; }

private:
    JournalState journal;
};

} // namespace kavro
