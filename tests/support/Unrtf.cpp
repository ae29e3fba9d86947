#include "support/Unrtf.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

namespace kavro::test {
namespace {

constexpr const char* SystemConfigDir = "/usr/share/unrtf";

// unrtf's text mode prints only the low byte of a character outside ASCII; its HTML mode writes
// "&#N;". Both are read through numeric references, which we decode here.
QString DecodeReferences(const QString& text) {
    static const QRegularExpression reference(QStringLiteral("&#(\\d+);"));
    QString out;
    qsizetype from = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(from, m.capturedStart() - from);
        const char32_t code = m.captured(1).toUInt();
        out += QString::fromUcs4(&code, 1);
        from = m.capturedEnd();
    }
    return out + text.mid(from);
}

QString RunUnrtf(const QStringList& arguments) {
    QProcess unrtf;
    unrtf.start(QStringLiteral("unrtf"), arguments);
    if (!unrtf.waitForFinished(30000) || unrtf.exitStatus() != QProcess::NormalExit || unrtf.exitCode() != 0)
        return {};
    return DecodeReferences(QString::fromUtf8(unrtf.readAllStandardOutput()));
}

} // namespace

QString UnrtfText(const QString& rtfPath) {
    // A private copy of the text configuration that prints characters outside ASCII as references.
    QTemporaryDir config;
    const QDir system{QLatin1String(SystemConfigDir)};
    for (const QString& name : system.entryList(QDir::Files))
        QFile::copy(system.filePath(name), config.filePath(name));
    QFile textConf(config.filePath(QStringLiteral("text.conf")));
    if (!textConf.open(QIODevice::Append))
        return {};
    textConf.write("unisymbol_print\n\t&#%;\n");
    textConf.close();

    const QString out = RunUnrtf({QStringLiteral("-P"), config.path(), QStringLiteral("--text"), rtfPath});
    const QString rule = QStringLiteral("-----------------\n");
    const qsizetype body = out.indexOf(rule);
    return body < 0 ? out : out.mid(body + rule.size());
}

QString UnrtfHtml(const QString& rtfPath) {
    return RunUnrtf({QStringLiteral("--html"), rtfPath});
}

} // namespace kavro::test
