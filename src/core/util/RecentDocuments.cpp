// The recently-used list of freedesktop desktops (~/.local/share/recently-used.xbel): the file is copied
// through token by token, so whatever other programs keep in it stays as it was.

#include "util/RecentDocuments.h"

#include "util/DesktopIntegration.h"
#include "util/FileBackends.h"
#include "util/WholeFileWrites.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMimeDatabase>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <exception>

namespace kavro {

namespace {

// Elements are matched and written by namespace URI, not by prefix, since another program's list
// may bind different prefixes.
const QString BookmarkNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString MimeNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
const QString AppName = QStringLiteral("kavro");

QString UriOf(const QString& path) {
    if (IsUncPath(path)) {
        QString rest = path.mid(2);
        rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        QUrl url;
        url.setScheme(QStringLiteral("smb"));
        url.setHost(slash < 0 ? rest : rest.left(slash));
        url.setPath(slash < 0 ? QStringLiteral("/") : rest.mid(slash));
        return QString::fromLatin1(url.toEncoded());
    }
    return QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(ToLocalPath(path)).absoluteFilePath()).toEncoded());
}

// The command the desktop runs to open the document again: the program's own path, since a program
// run from its build folder is not on PATH.
QString ExecOf(const QString& program) {
    // The single quotes are part of the stored value, and the desktop puts the document's URI in
    // place of %u: /opt/bin/kavro gives '/opt/bin/kavro %u'.
    return QLatin1Char('\'') + program + QStringLiteral(" %u'");
}

// Attributes written after writeEmptyElement belong to that element until something else is
// written, so it needs no end call. The caller must have an applications element open.
void WriteApplication(QXmlStreamWriter& out, const QString& exec, const QString& now, int count) {
    out.writeEmptyElement(BookmarkNs, QStringLiteral("application"));
    out.writeAttribute(QStringLiteral("name"), AppName);
    out.writeAttribute(QStringLiteral("exec"), exec);
    out.writeAttribute(QStringLiteral("modified"), now);
    out.writeAttribute(QStringLiteral("count"), QString::number(count));
}

// Writes a complete bookmark at the writer's current position. Where the surrounding list does not
// declare the two namespaces, the writer declares them itself with a generated prefix.
void WriteBookmark(QXmlStreamWriter& out, const QString& uri, const QString& mimeType, const QString& exec,
                   const QString& now) {
    out.writeStartElement(QStringLiteral("bookmark"));
    out.writeAttribute(QStringLiteral("href"), uri);
    out.writeAttribute(QStringLiteral("added"), now);
    out.writeAttribute(QStringLiteral("modified"), now);
    out.writeAttribute(QStringLiteral("visited"), now);
    out.writeStartElement(QStringLiteral("info"));
    out.writeStartElement(QStringLiteral("metadata"));
    out.writeAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
    out.writeEmptyElement(MimeNs, QStringLiteral("mime-type"));
    out.writeAttribute(QStringLiteral("type"), mimeType);
    out.writeStartElement(BookmarkNs, QStringLiteral("applications"));
    WriteApplication(out, exec, now, 1);
    // The four ends close applications, metadata, info and bookmark, in that order.
    out.writeEndElement();
    out.writeEndElement();
    out.writeEndElement();
    out.writeEndElement();
}

QByteArray NewList(const QString& uri, const QString& mimeType, const QString& exec, const QString& now) {
    QByteArray result;
    QXmlStreamWriter out(&result);
    out.setAutoFormatting(true);
    out.writeStartDocument();
    out.writeStartElement(QStringLiteral("xbel"));
    out.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    // Declared on the root before any child is written, so the bookmarks below use these prefixes
    // without declaring them again.
    out.writeNamespace(BookmarkNs, QStringLiteral("bookmark"));
    out.writeNamespace(MimeNs, QStringLiteral("mime"));
    WriteBookmark(out, uri, mimeType, exec, now);
    out.writeEndElement();
    out.writeEndDocument();
    return result;
}

// Copies `list` with the bookmark of `uri` added or touched; empty when the list cannot be parsed.
QByteArray UpdatedList(const QByteArray& list, const QString& uri, const QString& mimeType, const QString& exec,
                       const QString& now) {
    QByteArray result;
    QXmlStreamReader in(list);
    QXmlStreamWriter out(&result);
    // `inBookmark` is true between the tags of the matching bookmark, `found` stays true once it
    // was met, and `applicationSeen` tells whether this program's own entry in it was updated.
    bool inBookmark = false;
    bool found = false;
    bool applicationSeen = false;
    // Number of open elements: the root is at 1 and its direct children at 2, the only level where
    // a bookmark is matched.
    int depth = 0;
    while (!in.atEnd()) {
        const auto token = in.readNext();
        if (token == QXmlStreamReader::Invalid)
            break;
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const bool plain = in.namespaceUri().isEmpty();
            if (plain && depth == 2 && in.name() == QLatin1String("bookmark") &&
                in.attributes().value(QLatin1String("href")) == uri) {
                // The start tag is rebuilt by hand so that `modified` and `visited` get the new
                // time while `added` and the rest keep their values. The `continue` keeps the
                // token from being copied a second time below.
                inBookmark = found = true;
                out.writeStartElement(QStringLiteral("bookmark"));
                for (const auto& attribute : in.attributes()) {
                    const bool touched =
                        attribute.name() == QLatin1String("modified") || attribute.name() == QLatin1String("visited");
                    out.writeAttribute(attribute.qualifiedName().toString(),
                                       touched ? now : attribute.value().toString());
                }
                continue;
            }
            if (inBookmark && in.namespaceUri() == BookmarkNs && in.name() == QLatin1String("application") &&
                in.attributes().value(QLatin1String("name")) == AppName) {
                applicationSeen = true;
                // A count of 3 becomes 4; a missing or unreadable one reads as 0 and becomes 1.
                const int count = in.attributes().value(QLatin1String("count")).toInt();
                WriteApplication(out, exec, now, count + 1);
                // This reads past the matching end tag, so the loop never sees that tag and the
                // depth has to be taken back here.
                in.skipCurrentElement();
                --depth;
                continue;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // The bookmark was made by other programs only: the entry goes in just before the
            // closing tag is copied.
            if (inBookmark && in.namespaceUri() == BookmarkNs && in.name() == QLatin1String("applications") &&
                !applicationSeen)
                WriteApplication(out, exec, now, 1);
            if (inBookmark && depth == 2)
                inBookmark = false;
            // The root is about to close without a match, so the new bookmark becomes its last
            // child.
            if (depth == 1 && !found)
                WriteBookmark(out, uri, mimeType, exec, now);
            // Lowered only after the checks above, so an end tag is tested at the same depth as
            // its start tag.
            --depth;
        }
        out.writeCurrentToken(in);
    }
    // A list that is cut off or malformed leaves a partial `result`, which must not reach the
    // file; the empty answer tells the caller to leave the list alone.
    if (in.hasError() || depth != 0)
        return {};
    return result;
}

} // namespace

void AddToRecentDocuments(const QString& path, const QString& program) {
    try {
        if (path.isEmpty())
            return;
        const QString directory = DataHome();
        const QString listPath = directory + QStringLiteral("/recently-used.xbel");
        const QString uri = UriOf(path);
        // The program's own types are known before the desktop's database has picked them up.
        QString mimeType = KavroMimeTypeOf(path);
        // MatchExtension goes by the file name alone, so the document is not opened for this.
        if (mimeType.isEmpty())
            mimeType = QMimeDatabase().mimeTypeForFile(ToLocalPath(path), QMimeDatabase::MatchExtension).name();
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        // The directory must exist before the lock file can be created in it.
        if (!MakeDirectories(directory))
            return;
        // Another copy of the program may be updating the list: read, change and replace it under one
        // lock, so neither loses the other's entry.
        QLockFile lock(listPath + QStringLiteral(".kavro-lock"));
        // Waits up to five seconds, then gives up and leaves the list unchanged. The lock is
        // released when `lock` goes out of scope, on the early returns and on an exception too.
        if (!lock.tryLock(5000))
            return;
        QByteArray content;
        if (FileExists(listPath)) {
            const std::string old = ReadWholeFile(listPath);
            content = UpdatedList(QByteArray::fromStdString(old), uri, mimeType, ExecOf(program), now);
            if (content.isEmpty())
                return; // a damaged list belongs to the desktop; it is not replaced
        } else {
            content = NewList(uri, mimeType, ExecOf(program), now);
        }
        // The view only borrows the bytes of `content`, which outlives the call.
        WriteWholeFile(listPath, std::string_view(content.constData(), static_cast<std::size_t>(content.size())));
    } catch (const std::exception&) {
        // Listing a recent document is a courtesy: nothing is reported.
    }
}

} // namespace kavro
