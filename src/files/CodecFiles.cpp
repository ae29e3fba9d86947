// The codec's two file entry points; all their file access is here.

#include "files/Codec.h"

#include "texts/Cp1251.h"
#include "util/KavroError.h"

#include <QFile>

namespace kavro {

std::string LoadUnscrambledText(const QString& fileName, std::string_view key, std::string_view marker) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(ToCp1251(fileName));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EReadError();
    return UnscrambleBytes(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), key, marker);
}

void ScrambleStreamToFile(const MemoryStream& source, const QString& fileName, std::string_view key, Random& random) {
    MemoryStream scrambled;
    ScrambleStream(source, scrambled, key, random);
    if (scrambled.Size() == 0)
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(ToCp1251(fileName));
    const auto size = static_cast<qint64>(scrambled.Size());
    // A short write (full disk, lost share) must not pass for a saved file, nor leave a cut one behind
    // that would unscramble into a shorter text without complaint.
    bool written = file.write(scrambled.Data().data(), size) == size && file.flush();
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    if (!written) {
        file.remove();
        throw KavroError("Stream write error");
    }
}

} // namespace kavro
