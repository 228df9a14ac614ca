/*
 * Converts text to and from the bytes of a small fixed set of code pages. UTF-8 and Latin-1 use
 * Qt's own codecs. Every other page maps bytes below 0x80 as ASCII and looks up the upper 128
 * through upperHalfOf. Encoding uses the reverse of that half, built once per page behind a mutex
 * and cached for the life of the program. byName reduces common spellings and numbered forms to
 * byNumber. byNumber accepts only the numbers it lists.
 */
#include "engine/isam/code_page.h"

#include "engine/isam/code_page_tables.h"

#include <QHash>
#include <QRegularExpression>

#include <array>
#include <memory>
#include <mutex>

namespace veranth::engine::isam {

namespace {

constexpr std::array<int, 9> kSingleByte = {437, 850, 852, 866, 1250, 1251, 1252, 1253, 1254};

// Character -> byte for the upper half of one page, built on first use.
const QHash<char16_t, char>& reverseOf(int number) {
    // The mutex guards the shared cache; each map sits behind a shared_ptr, so the returned
    // reference stays valid when the cache grows.
    static std::mutex mutex;
    static QHash<int, std::shared_ptr<QHash<char16_t, char>>> built;
    std::lock_guard lock(mutex);
    auto& slot = built[number];
    if (!slot) {
        slot = std::make_shared<QHash<char16_t, char>>();
        const char16_t* upper = upperHalfOf(number);
        // insert replaces an existing key, so a character listed twice in a table maps to its
        // later byte.
        for (int i = 0; i < 128; ++i) slot->insert(upper[i], static_cast<char>(0x80 + i));
    }
    return *slot;
}

}  // namespace

std::optional<CodePage> CodePage::byNumber(int number) {
    if (number == kUtf8 || number == kLatin1) return CodePage(number);
    for (int n : kSingleByte)
        if (n == number) return CodePage(number);
    return std::nullopt;
}

std::optional<CodePage> CodePage::byName(const QString& given) {
    const QString name = given.trimmed().toUpper();
    if (name == QLatin1String("UTF-8") || name == QLatin1String("UTF8")) return utf8();
    if (name == QLatin1String("ANSI")) return windows1252();
    if (name == QLatin1String("OEM")) return CodePage(437);
    if (name == QLatin1String("ISO-8859-1") || name == QLatin1String("ISO8859-1") || name == QLatin1String("LATIN1") ||
        name == QLatin1String("ISO_8859_1"))
        return CodePage(kLatin1);
    // Takes numbered forms such as "CP1252", "WINDOWS-1251" or "IBM 850" and passes the digits on.
    // A number byNumber does not list still gives nullopt.
    static const QRegularExpression numbered(QStringLiteral("^(?:ANSI|OEM|CP|WINDOWS-|IBM)?\\s*(\\d{3,5})$"));
    const auto match = numbered.match(name);
    if (match.hasMatch()) return byNumber(match.captured(1).toInt());
    return std::nullopt;
}

QString CodePage::name() const {
    if (isUtf8()) return QStringLiteral("UTF-8");
    if (number_ == kLatin1) return QStringLiteral("ISO-8859-1");
    return QString::number(number_);
}

QString CodePage::decode(const char* data, qsizetype size) const {
    if (isUtf8()) return QString::fromUtf8(data, size);
    if (number_ == kLatin1) return QString::fromLatin1(data, size);
    const char16_t* upper = upperHalfOf(number_);
    QString out(size, Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        // A byte from 0x80 up indexes the table from zero: 0x9A reads upper[0x1A].
        dst[i] = b < 0x80 ? QChar(b) : QChar(upper[b - 0x80]);
    }
    return out;
}

qsizetype CodePage::encodeInto(const QString& text, char* out, qsizetype capacity, QChar* unencodable) const {
    // Each character takes one byte, so text longer than capacity is refused with -1 before
    // anything is written.
    if (text.size() > capacity) return -1;
    const QHash<char16_t, char>* reverse = number_ == kLatin1 ? nullptr : &reverseOf(number_);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            out[i] = static_cast<char>(c);
        } else if (!reverse && c <= 0xFF) {
            out[i] = static_cast<char>(c);
        } else if (auto it = reverse ? reverse->constFind(c) : QHash<char16_t, char>::const_iterator(); reverse && it != reverse->constEnd()) {
            out[i] = *it;
        } else {
            if (unencodable) *unencodable = text[i];
            // -2 reports the first character with no byte; the bytes before it are already in out.
            return -2;
        }
    }
    return text.size();
}

bool CodePage::encode(const QString& text, QByteArray& out, QChar* unencodable) const {
    if (isUtf8()) {
        // UTF-8 is appended whole and never fails.
        out += text.toUtf8();
        return true;
    }
    const QHash<char16_t, char>* reverse = nullptr;  // looked up at the first character past ASCII
    const qsizetype start = out.size();
    // One byte per character is reserved up front and written in place.
    out.resize(start + text.size());
    char* dst = out.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            dst[i] = static_cast<char>(c);
            continue;
        }
        if (number_ == kLatin1) {
            if (c <= 0xFF) {
                dst[i] = static_cast<char>(c);
                continue;
            }
        } else {
            // Text that is all ASCII never takes the mutex or builds the reverse map.
            if (!reverse) reverse = &reverseOf(number_);
            if (auto it = reverse->constFind(c); it != reverse->constEnd()) {
                dst[i] = *it;
                continue;
            }
        }
        // Trimming back to start leaves out as it was before the call.
        out.resize(start);
        if (unencodable) *unencodable = text[i];
        return false;
    }
    return true;
}

}  // namespace veranth::engine::isam
