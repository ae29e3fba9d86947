#pragma once
// Stress programs on a share: a UNC directory is connected with the account named by the file in
// KAVRO_SMB_CREDENTIALS (smbclient's -A form: "username = ...", "password = ..."), on the port in
// KAVRO_SMB_PORT; the password is never on a command line.
#include "net/NetworkShares.h"
#include "net/SmbFileBackend.h"
#include "util/FileBackends.h"

#include <QFile>
#include <QString>
#include <cstdio>
#include <string>

namespace kavro {

struct ShareAccount {
    std::string User;
    std::string Password;
};

/// The account of KAVRO_SMB_CREDENTIALS; the backend is pointed at KAVRO_SMB_PORT.
inline ShareAccount ShareAccountFromEnvironment() {
    ShareBackend().SetPort(static_cast<std::uint16_t>(qEnvironmentVariableIntValue("KAVRO_SMB_PORT")));
    ShareAccount account;
    QFile file(qEnvironmentVariable("KAVRO_SMB_CREDENTIALS"));
    if (!file.open(QIODevice::ReadOnly))
        return account;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("username = "))
            account.User = line.mid(11).toStdString();
        else if (line.startsWith("password = "))
            account.Password = line.mid(11).toStdString();
    }
    return account;
}

inline bool ConnectShareOf(const QString& dir) {
    if (!IsUncPath(dir))
        return true;
    const ShareAccount account = ShareAccountFromEnvironment();
    const int answer = ConnectNetworkShare(dir, account.User, account.Password);
    if (answer != 0 && answer != 85)
        std::fprintf(stderr, "the share does not connect: %d\n", answer);
    return answer == 0 || answer == 85;
}

/// The program's share layer, as a workstation's services give it to ResolveJournalDir.
class ShareServices : public ShareService {
public:
    int ConnectNetworkShare(const QString& path, const std::string& user, const std::string& password) override {
        return kavro::ConnectNetworkShare(path, user, password);
    }
    void DisconnectNetworkShare(const QString& path) override { kavro::DisconnectNetworkShare(path); }
    bool NetworkShareConnected(const QString& path) override { return kavro::NetworkShareConnected(path); }
};

} // namespace kavro
