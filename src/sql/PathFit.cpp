/*
 * Checks, before a run writes anything, whether each path text with the longest archive number
 * appended fits its column. For a column with a code page it first checks that every character can
 * be held, then that the stored length stays within the column's maximum. Refusal walks the
 * columns in order and returns the message for the first that fails, with StoredLength and
 * CharactersNotHeld doing the counting. Code pages 65001 and 1252 are handled in code; any other
 * goes through a Codec, built on Windows' own conversion on Windows and on
 * QStringEncoder/QStringDecoder elsewhere. A code page with no converter is counted per UTF-16
 * unit, and none of its characters is refused.
 */
#include "sql/PathFit.h"

#include "sql/NumberText.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#ifdef _WIN32
#include <windows.h>
#endif

namespace PathFit {

namespace {
constexpr int kUtf8 = 65001;
constexpr int kWindowsLatin1 = 1252;

// What code page 1252 holds beyond Latin-1's printable range, at 0x80 to 0x9F.
constexpr char16_t kWindows1252High[] = u"€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ";

// ASCII and the range 0xA0 to 0xFF map to themselves in 1252. Anything else is held only when it
// is one of the table's characters, so a code point above 0xFFFF, such as an emoji, is never held.
bool heldBy1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return true;
    return c <= 0xFFFF &&
           std::u16string_view(kWindows1252High).find(char16_t(c)) != std::u16string_view::npos;
}

// A converter for another code page, where the platform has one.
#ifdef _WIN32
// Qt for Windows converts no other code page (it has no ICU there); Windows
// itself converts every one it has installed.
struct Codec {
    UINT codePage;
    // Calls the conversion twice: the first call, with no buffer, returns the byte count, and the
    // second fills exactly that many bytes. The text's length is passed, so no terminating zero is
    // counted, and a failed call gives 0 and an empty result.
    QByteArray encode(const QString &text) const {
        const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
        const int size =
            WideCharToMultiByte(codePage, 0, wide, int(text.size()), nullptr, 0, nullptr, nullptr);
        QByteArray bytes(qMax(size, 0), Qt::Uninitialized);
        WideCharToMultiByte(codePage, 0, wide, int(text.size()), bytes.data(), size, nullptr,
                            nullptr);
        return bytes;
    }
    // The same two-call pattern as encode, from bytes back to UTF-16 units.
    QString decode(const QByteArray &bytes) const {
        const int size =
            MultiByteToWideChar(codePage, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
        QString text(qMax(size, 0), Qt::Uninitialized);
        MultiByteToWideChar(codePage, 0, bytes.constData(), int(bytes.size()),
                            reinterpret_cast<wchar_t *>(text.data()), size);
        return text;
    }
};

std::optional<Codec> codecFor(int codePage) {
    // Zero, negative numbers and code pages not installed give no converter, which callers treat
    // as an unknown code page.
    if (codePage <= 0 || !IsValidCodePage(UINT(codePage)))
        return std::nullopt;
    return Codec{UINT(codePage)};
}
#else
struct Codec {
    // Mutable because encoding and decoding change the converter's state while encode and decode
    // are const.
    mutable QStringEncoder encoder;
    mutable QStringDecoder decoder;
    bool valid() const { return encoder.isValid() && decoder.isValid(); }
    QByteArray encode(const QString &text) const { return encoder.encode(text); }
    QString decode(const QByteArray &bytes) const { return decoder.decode(bytes); }
};

std::optional<Codec> codecFor(int codePage) {
    // Tries both spellings, such as windows-1250 and then cp1250, and takes the first for which
    // both directions are valid.
    for (const QString &name : {QStringLiteral("windows-%1"), QStringLiteral("cp%1")}) {
        const QByteArray id = name.arg(codePage).toLatin1();
        Codec codec{QStringEncoder(id.constData()), QStringDecoder(id.constData())};
        if (codec.valid())
            return codec;
    }
    return std::nullopt;
}
#endif

QString lengthUnit(const ColumnKind &kind) {
    // Only 1252 and columns without a code page count characters. For any other code page, 65001
    // included, StoredLength counts bytes, so the message says bytes.
    return kind.codePage && *kind.codePage != kWindowsLatin1 ? QStringLiteral("bytes")
                                                             : QStringLiteral("characters");
}

// Example: type varchar, maximum 100 and code page 1252 give "The column <name> (varchar(100),
// code page 1252)".
QString describe(const char *column, const ColumnKind &kind) {
    QString type = kind.type;
    if (kind.maxLength)
        type += QStringLiteral("(%1)").arg(NumberText(*kind.maxLength));
    if (kind.codePage)
        type += QStringLiteral(", code page %1").arg(*kind.codePage);
    return QStringLiteral("The column %1 (%2)").arg(QLatin1String(column), type);
}
} // namespace

// Compares the texts, not the values: 950 to 1020 gives "1020". When the lengths are equal, the
// stop's text wins.
QString LongestNumber(qint32 startID, qint32 stopID) {
    const QString first = NumberText(startID), last = NumberText(stopID);
    return first.size() > last.size() ? first : last;
}

// Examples for "ä€": 5 under 65001 (2 + 3 bytes), 2 under 1252, 2 for nvarchar. "😀" counts 4 under
// 65001, 2 for nvarchar and 1 with no code page off SQL Server.
qint64 StoredLength(const ColumnKind &kind, const QString &text, bool sqlServer) {
    if (kind.codePage) {
        if (*kind.codePage == kUtf8)
            return text.toUtf8().size();
        if (*kind.codePage == kWindowsLatin1)
            return text.size(); // one byte per UTF-16 unit ('?' for each half of a pair)
        if (auto codec = codecFor(*kind.codePage))
            return codec->encode(text).size();
        // No converter: one per UTF-16 unit, the same count as 1252.
        return text.size();
    }
    if (sqlServer)
        return text.size(); // nvarchar counts UTF-16 units
    return text.toUcs4().size();
}

QString CharactersNotHeld(const QString &text, int codePage) {
    // UTF-8 holds every character.
    if (codePage == kUtf8)
        return {};
    std::optional<Codec> codec;
    if (codePage != kWindowsLatin1) {
        codec = codecFor(codePage);
        if (!codec)
            return {};
    }
    QString missing;
    // Goes by code point, so a surrogate pair is tested and reported as one character.
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        bool held = false;
        if (!codec) {
            held = heldBy1252(c);
        } else {
            // Held when it comes back unchanged: what the code page lacks
            // turns into a substitute or a best fit on the way.
            held = codec->decode(codec->encode(one)) == one;
        }
        // Keeps first-seen order and lists a repeated character once: "ééx" with only é missing
        // gives "é".
        if (!held && !missing.contains(one))
            missing += one;
    }
    return missing;
}

std::optional<QString> Refusal(const RunParameters &run, const ColumnKinds &kinds, bool sqlServer) {
    // Every written value is the base text followed by the number, so the longest number gives the
    // longest path. Its ID is found again for the message.
    const QString longest = LongestNumber(run.StartID, run.StopID);
    const qint32 longestID = longest == NumberText(run.StartID) ? run.StartID : run.StopID;
    for (std::size_t i = 0; i < PathColumns::kCount; ++i) {
        // An empty text writes nothing in an insert and '' in an update: both fit.
        if (!kinds[i] || run.Paths[i].isEmpty())
            continue;
        const ColumnKind &kind = *kinds[i];
        const char *column = PathColumns::kColumns[i].name;
        const QString &base = run.Paths[i];
        // The character check comes first, so a text that is both too long and unholdable is
        // refused for its characters.
        if (kind.codePage) {
            const QString missing = CharactersNotHeld(base, *kind.codePage);
            if (!missing.isEmpty()) {
                QStringList listed;
                for (const char32_t c : missing.toUcs4())
                    listed << QString::fromUcs4(&c, 1);
                return QStringLiteral("%1 cannot hold these characters of \"%2\": %3. Write "
                                      "such texts into an nvarchar column.")
                    .arg(describe(column, kind), base, listed.join(QStringLiteral(" ")));
            }
        }
        if (!kind.maxLength)
            continue;
        // Example: base "D:\Arc\" (7 characters) with longest "1020" needs 11, which a varchar(10)
        // refuses.
        const QString path = base + longest;
        const qint64 needed = StoredLength(kind, path, sqlServer);
        if (needed > *kind.maxLength)
            return QStringLiteral("%1 allows %2 %3; the path of archive %4, \"%5\", needs %6.")
                .arg(describe(column, kind), NumberText(*kind.maxLength), lengthUnit(kind),
                     NumberText(longestID), path, NumberText(needed));
    }
    // Every column fits or was skipped.
    return std::nullopt;
}

} // namespace PathFit
