#include "gui/WorkstationServices.h"

#include "gui/dialogs/UPassword.h"
#include "results/Report.h"
#include "texts/Cp1251.h"

#include <QDateTime>

namespace kavro {

std::string DetailedReportText(const RunContext& context) {
    return BuildReport(context, DesignReportFonts(), QDateTime::currentDateTime()).PlainText();
}

WorkstationServices::WorkstationServices() : ReportText(DetailedReportText) {}

void WorkstationServices::PrepareJournals(const ExamSettings& settings) {
    kavro::PrepareJournals(settings, journal);
    if (settings.JournalOnShare && !settings.StayConnected)
        DisconnectNetworkShare(FromCp1251(settings.SharePath));
}

void WorkstationServices::WriteJournals(const RunContext& context) {
    JournalWriteOptions options;
    options.today = Today();
    options.reportText = ReportText;
    kavro::WriteJournals(context, journal, options);
    runRecord.Finish();
    if (context.settings.KeepJournals && context.settings.JournalOnShare)
        DisconnectNetworkShare(FromCp1251(context.settings.SharePath));
}

void WorkstationServices::RecordProgress(const RunContext& context) {
    if (!context.settings.KeepJournals)
        return;
    // What closing the window at this moment would write.
    ExamRun abandoned = context.run;
    AbandonRun(abandoned, TimeOfDayNow());
    const RunContext now{context.settings, abandoned,        context.examText,
                         context.texts,    context.examFile, context.examinee};
    JournalWriteOptions options;
    options.today = Today();
    options.reportText = ReportText;
    runRecord.Update(context.settings.JournalDir, MakeJournalEntry(now, options));
}

bool WorkstationServices::CheckExamineePassword(const RunContext& context) {
    PasswordCheckOptions options;
    options.registerLines = &passwordRegister;
    options.today = Today;
    options.disconnectShare = [this](const QString& path) { DisconnectNetworkShare(path); };
    return kavro::CheckExamineePassword(context, Window, options);
}

} // namespace kavro
