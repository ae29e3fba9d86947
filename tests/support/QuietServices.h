/*
 * Lets a test run exam code that needs journals, passwords, result servers or shares without
 * touching files or the network.
 */
#pragma once
// Services for tests that do nothing and accept every password; test fakes override what they record.

#include "exam/ExamServices.h"

namespace kavro::test {

// One object can be passed wherever any of the four interfaces is wanted. It adds no fields, so no
// call here affects a later one.
class QuietServices : public JournalService, public PasswordService, public ResultServerService, public ShareService {
public:
    void PrepareJournals(const ExamSettings&) override {}
    JournalNotices RecoverRuns(const ExamSettings&) override { return {}; }
    JournalNotices WriteJournals(const RunContext&) override { return {}; }
    void RecordProgress(const RunContext&) override {}
    void RecordResult(const RunContext&) override {}
    PasswordCheckOutcome CheckExamineePassword(const RunContext&) override { return {true, false}; }
    void ConfigureResultServers(const ExamSettings&) override {}
    void AnnounceRunStart(const ExamSettings&, const Examinee&) override {}
    void ReportAnswer(int, int, char) override {}
    void SendGrade(int) override {}
    void SendUnfinished() override {}
    void CloseServerConnections() override {}
    // Agrees with NetworkShareConnected below: no share is ever connected, whatever the path or
    // credentials.
    int ConnectNetworkShare(const QString&, const std::string&, const std::string&) override {
        return ShareNotReachable;
    }
    void DisconnectNetworkShare(const QString&) override {}
    bool NetworkShareConnected(const QString&) override { return false; }
};

} // namespace kavro::test
