/*
 * Reads and writes text in the encodings the programs meet. decodeText detects UTF-8 or UTF-16
 * from a byte-order mark; without one it uses UTF-8 when the bytes are valid and CP932 otherwise,
 * through an ICU converter. encodeText and encodeTextRoundTrip convert in the other direction.
 * readTextFile checks that the path is a regular file both before and after opening it, reads it
 * whole through QFile and passes the bytes to decodeText; splitLines then splits the text into
 * lines.
 */
#include "TextFile.h"

#include "Exception.h"
#include "FileOps.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <unicode/ucnv.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Lets unique_ptr close the ICU converter on every return path, including the early fallbacks.
struct ConverterCloser {
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openCp932()
{
    UErrorCode status = U_ZERO_ERROR;
    // A converter is opened for each call; if it cannot be opened, the callers fall back to
    // Latin-1.
    Converter converter(ucnv_open("windows-31j", &status));
    if (U_FAILURE(status))
        return nullptr;
    return converter;
}

QString fromCp932(const QByteArray &bytes)
{
    Converter converter = openCp932();
    if (!converter)
        return QString::fromLatin1(bytes);
    // One UTF-16 unit is reserved per input byte, plus one; a result that does not fit gives a
    // failure status, and the bytes are then read as Latin-1.
    QString out(bytes.size() + 1, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(out.data()), int32_t(out.size()),
                                         bytes.constData(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return QString::fromLatin1(bytes);
    // length counts only the units written, not a terminator.
    out.truncate(length);
    return out;
}

QByteArray toCp932(const QString &text)
{
    Converter converter = openCp932();
    if (!converter)
        return text.toLatin1();
    // Two bytes are reserved per UTF-16 unit, plus one; a failure status, including a full buffer,
    // makes the text go out as Latin-1 instead.
    QByteArray out(text.size() * 2 + 1, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(converter.get(), out.data(), int32_t(out.size()),
                                           reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return text.toLatin1();
    out.truncate(length);
    return out;
}

bool isValidUtf8(const QByteArray &bytes)
{
    // The whole array is decoded only to learn whether any sequence was invalid; an empty array
    // counts as valid UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(bytes);
    Q_UNUSED(decoded);
    return !decoder.hasError();
}

} // namespace

DecodedText decodeText(const QByteArray &bytes)
{
    // Only the first mark is the file's; one after it is the text's own
    // first character and is kept.
    const auto decode = [](QStringDecoder::Encoding encoding, QByteArrayView body) {
        // Stateless starts every call fresh; ConvertInitialBom turns a leading U+FEFF into a
        // character instead of stripping it.
        QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return QString(decoder.decode(body));
    };
    DecodedText result;
    // For example, the bytes EF BB BF 41 give the text "A" with bom set, and the encoding stays at
    // its default, Utf8.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        result.bom = true;
        result.text = decode(QStringDecoder::Utf8, QByteArrayView(bytes).sliced(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        result.bom = true;
        result.encoding = TextEncoding::Utf16LE;
        result.text = decode(QStringDecoder::Utf16LE, QByteArrayView(bytes).sliced(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        result.bom = true;
        result.encoding = TextEncoding::Utf16BE;
        result.text = decode(QStringDecoder::Utf16BE, QByteArrayView(bytes).sliced(2));
    } else if (isValidUtf8(bytes)) {
        result.text = decode(QStringDecoder::Utf8, bytes);
    } else {
        result.encoding = TextEncoding::Cp932;
        result.text = fromCp932(bytes);
    }
    return result;
}

QByteArray encodeText(const QString &text, TextEncoding encoding, bool bom)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return (bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        const bool le = encoding == TextEncoding::Utf16LE;
        // The encoder writes no mark unless asked to, so the mark is prepended by hand when bom is
        // set.
        QStringEncoder encoder(le ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE, QStringEncoder::Flag::Stateless);
        QByteArray out = encoder.encode(text);
        if (bom)
            out.prepend(le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF"));
        return out;
    }
    case TextEncoding::Cp932:
        return toCp932(text);
    }
    // Reached only for a value outside the enumerators; that text goes out as UTF-8 without a
    // mark.
    return text.toUtf8();
}

QByteArray encodeTextRoundTrip(const QString &text, TextEncoding encoding, bool bom)
{
    const QByteArray bytes = encodeText(text, encoding, bom);
    // For example, a text that begins with U+FEFF, encoded as UTF-8 without a mark, reads back
    // without that character; the UTF-8 bytes with a mark keep it.
    if (decodeText(bytes).text == text)
        return bytes;
    return encodeText(text, TextEncoding::Utf8, true);
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            // CR LF counts as one break: "a\r\nb" gives [a, b], while "a\n\rb" gives [a, "", b].
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // A trailing break adds no empty line: "a\n" gives [a], while "\n" gives a single empty line.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

DecodedText readTextFile(const QString &path, bool *exists)
{
    // exists is set before anything is opened, so the caller has it even when the read throws
    // later.
    const bool present = fileExists(path);
    if (exists)
        *exists = present;
    if (!present)
        return {};
    // refuse always throws, so none of its calls returns, and the code after each check runs only
    // on success.
    const auto refuse = [&path](const QString &reason) {
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
    };
    // Only a regular file is read. A named pipe would wait in open for a
    // writer and a device may never end: refused before they are opened
    // (opening a device may act on it), and again once opened, which takes
    // no wait (O_NONBLOCK), in case one took the file's place in between.
    const QByteArray name = encodePath(path);
    struct stat info {};
    // A failed stat is not refused here; open then reports its own error.
    if (::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        refuse(NotARegularFile);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        refuse(QString::fromLocal8Bit(std::strerror(errno)));
    if (::fstat(fd, &info) != 0) {
        // errno is saved first, because close may change it.
        const int code = errno;
        ::close(fd);
        refuse(QString::fromLocal8Bit(std::strerror(code)));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        refuse(NotARegularFile);
    }
    // Opened by the path's own bytes (see encodePath), then read through Qt.
    QFile file;
    // After a successful open, AutoCloseHandle makes the QFile close fd when it is destroyed;
    // after a failed one, the descriptor is closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const QString reason = file.errorString();
        ::close(fd);
        refuse(reason);
    }
    return decodeText(file.readAll());
}

QStringList readTextLines(const QString &path, bool *exists)
{
    // The encoding and the mark are dropped; only the lines of the decoded text are returned.
    return splitLines(readTextFile(path, exists).text);
}

} // namespace platform
