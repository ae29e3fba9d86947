#include "gui/WorkstationServices.h"

#include "gui/dialogs/UPassword.h"
#include "net/NetworkShares.h"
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
    if (context.settings.KeepJournals && context.settings.JournalOnShare)
        DisconnectNetworkShare(FromCp1251(context.settings.SharePath));
}

bool WorkstationServices::CheckExamineePassword(const RunContext& context) {
    PasswordCheckOptions options;
    options.registerLines = &passwordRegister;
    options.today = Today;
    options.disconnectShare = [this](const QString& path) { DisconnectNetworkShare(path); };
    return kavro::CheckExamineePassword(context, Window, options);
}

int WorkstationServices::ConnectNetworkShare(const QString& path, const std::string& user,
                                             const std::string& password) {
    return kavro::ConnectNetworkShare(path, user, password);
}

void WorkstationServices::DisconnectNetworkShare(const QString& path) {
    kavro::DisconnectNetworkShare(path);
}

bool WorkstationServices::NetworkShareConnected(const QString& path) {
    return kavro::NetworkShareConnected(path);
}

} // namespace kavro
