#include "engine/sql/translation_cache.h"

#include "engine/conversions.h"
#include "engine/errors.h"
#include "engine/sql/lexer.h"
#include "engine/sql/value_codec.h"

#include <cstdint>

namespace veranth::engine::sql {

namespace {

// Enough for the statements of a long run and the texts a user types in one session; past it the
// map starts again rather than growing without end.
constexpr qsizetype kMostEntries = 4096;

constexpr QChar kLiteralMark = QChar(0x1);

bool allDigits(QStringView text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (!c.isDigit()) return false;
    return true;
}

bool isDecimalText(QStringView text) {
    const qsizetype dot = text.indexOf(u'.');
    return dot > 0 && allDigits(text.left(dot)) && allDigits(text.mid(dot + 1));
}

// Values whose storage form still reads as the same number: a conversion that rounds or wraps
// would bind another value than the full translation does.
bool keepsValue(const Value& stored, const Value& literal) {
    switch (stored.type()) {
    case ValueType::Byte:
    case ValueType::Integer:
    case ValueType::Long:
    case ValueType::Currency:
    case ValueType::Single:
    case ValueType::Double:
    case ValueType::Date: return toDouble(stored) == toDouble(literal);
    default: return false;
    }
}

std::optional<Value> stored(const Value& literal, SqlType storage) {
    try {
        const Value v = toStorageKind(literal, storage);
        if (!keepsValue(v, literal)) return std::nullopt;
        return v;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool mayComeFromLiteral(const Value& constant, const TranslationCache::Shape& shape) {
    for (const TranslationCache::Literal& l : shape.literals) {
        try {
            if (toStorageKind(l.value, sqlTypeOf(constant.type())) == constant) return true;
        } catch (const std::exception&) {
        }
    }
    return false;
}

bool sameColumns(const std::vector<ResultColumn>& a, const std::vector<ResultColumn>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].size != b[i].size) return false;
    return true;
}

bool sameParameters(const std::vector<StatementParameter>& a, const std::vector<StatementParameter>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].type != b[i].type) return false;
    return true;
}

bool sameTarget(const std::optional<WriteTarget>& a, const std::optional<WriteTarget>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->table == b->table && a->schema == b->schema && a->fields == b->fields);
}

// Everything but the bound constants. A cross-tab's plan is worked out from its values, so a
// cross-tab is only ever reused for its own text.
bool sameStatement(const Translation& a, const Translation& b) {
    return !a.crossTab && !b.crossTab && a.type == b.type && a.returnsRecords == b.returnsRecords && a.sql == b.sql && a.definitions.empty() &&
           b.definitions.empty() && a.externals.empty() && b.externals.empty() && sameParameters(a.parameters, b.parameters) &&
           sameColumns(a.columns, b.columns) && sameTarget(a.target, b.target) && a.constants.size() == b.constants.size();
}

// A text settled by reading rows (a stored cross-tab's headings) holds only while those rows do.
bool reusable(const Translation& t) { return t.definitions.empty() && t.externals.empty() && !t.readsData; }

QString dateLiteralText(double serial) {
    const DateParts p = splitDate(serial);
    return QStringLiteral("#%1-%2-%3 %4:%5:%6#")
        .arg(p.year, 4, 10, QLatin1Char('0'))
        .arg(p.month, 2, 10, QLatin1Char('0'))
        .arg(p.day, 2, 10, QLatin1Char('0'))
        .arg(p.hour, 2, 10, QLatin1Char('0'))
        .arg(p.minute, 2, 10, QLatin1Char('0'))
        .arg(p.second, 2, 10, QLatin1Char('0'));
}

}  // namespace

std::optional<DateLiteralValue> TranslationCache::dateOf(QStringView text) {
    const QString key = text.toString();
    if (const auto it = dates_.constFind(key); it != dates_.constEnd()) return *it;
    if (dates_.size() >= kMostEntries) dates_.clear();
    return *dates_.insert(key, readDateLiteral(text));
}

TranslationCache::Shape TranslationCache::shapeOf(const QString& text) {
    Shape shape;
    qsizetype copied = 0;
    TokenKind previous = TokenKind::End;
    for (const Token& token : tokenize(text)) {
        std::optional<Literal> literal;
        // A number after a minus sign is folded into a negative constant, which its value decides.
        if (token.kind == TokenKind::Number && previous != TokenKind::Minus) {
            if (allDigits(token.text)) {
                bool ok = false;
                const qlonglong n = token.text.toLongLong(&ok);
                // 0 (and -1) make an IIF of them a Boolean: those stay part of the shape.
                if (ok && n >= 1 && n <= INT16_MAX)
                    literal = Literal{0, 0, 'i', Value::integer(static_cast<std::int16_t>(n))};
                else if (ok && n > INT16_MAX && n <= INT32_MAX)
                    literal = Literal{0, 0, 'l', Value::longValue(static_cast<std::int32_t>(n))};
            } else if (isDecimalText(token.text)) {
                const double d = token.text.toDouble();
                if (d != 0) literal = Literal{0, 0, 'd', Value::doubleValue(d)};
            }
        } else if (token.kind == TokenKind::DateLiteral) {
            if (const auto d = dateOf(token.text)) {
                const double serial = dateSerial(d->year, d->month, d->day, d->hour, d->minute, d->second);
                if (serial >= 0) literal = Literal{0, 0, 't', Value::date(serial)};
            }
        }
        previous = token.kind;
        if (!literal) continue;
        literal->offset = token.position.offset;
        literal->length = token.length;
        shape.key += QStringView(text).mid(copied, literal->offset - copied);
        shape.key += kLiteralMark;
        shape.key += QLatin1Char(literal->kind);
        copied = literal->offset + literal->length;
        shape.literals.push_back(std::move(*literal));
    }
    shape.key += QStringView(text).mid(copied);
    return shape;
}

// The text with every literal given another value of its kind, each moved by a different amount
// so that no two literals can be mistaken for one another in the translation's constants.
QString TranslationCache::probeText(const QString& text, const Shape& shape) const {
    QString out;
    qsizetype copied = 0;
    for (size_t i = 0; i < shape.literals.size(); ++i) {
        const Literal& l = shape.literals[i];
        const auto step = static_cast<std::int64_t>(i) + 1;
        QString replacement;
        if (l.kind == 'i' || l.kind == 'l') {
            const std::int64_t n = l.value.rawInteger();
            const std::int64_t top = l.kind == 'i' ? INT16_MAX : INT32_MAX;
            replacement = QString::number(n + step <= top ? n + step : n - step);
        } else if (l.kind == 'd') {
            replacement = QString::number(l.value.rawDouble() + static_cast<double>(step), 'f', 4);
        } else {
            replacement = dateLiteralText(l.value.rawDouble() + static_cast<double>(step) + 3661.0 / 86400.0);
        }
        out += QStringView(text).mid(copied, l.offset - copied);
        out += replacement;
        copied = l.offset + l.length;
    }
    out += QStringView(text).mid(copied);
    return out;
}

std::optional<TranslationCache::Learnt> TranslationCache::learn(const QString& text, const Translation& first, const Shape& shape,
                                                                const Translate& translate, const StayedHome& stayedHome) {
    const QString probe = probeText(text, shape);
    const Shape probeShape = shapeOf(probe);
    if (probeShape.key != shape.key || probeShape.literals.size() != shape.literals.size()) return std::nullopt;
    Translation second;
    try {
        second = translate(probe);
    } catch (const std::exception&) {
        return std::nullopt;  // the other values do not translate: they steer the translation
    }
    if (!stayedHome() || !sameStatement(first, second)) return std::nullopt;
    Learnt learnt{first, {}};
    for (size_t j = 0; j < first.constants.size(); ++j) {
        const Value& a = first.constants[j].first;
        const Value& b = second.constants[j].first;
        if (a.type() != b.type() || first.constants[j].second != second.constants[j].second) return std::nullopt;
        if (a == b) {
            // The same value from both texts may still come from a literal through a conversion
            // that rounds both to one value (1.5 and 2.5 stored as 2): such a shape is not learnt.
            if (mayComeFromLiteral(a, shape)) return std::nullopt;
            learnt.bindings.push_back({-1, a, SqlType::Variant});
            continue;
        }
        const SqlType storage = sqlTypeOf(a.type());
        std::optional<int> from;
        for (size_t i = 0; i < shape.literals.size() && !from; ++i) {
            if (shape.literals[i].kind != probeShape.literals[i].kind) return std::nullopt;
            if (stored(shape.literals[i].value, storage) == a && stored(probeShape.literals[i].value, storage) == b)
                from = static_cast<int>(i);
        }
        // A constant that moved with the values but is none of them was worked out from them.
        if (!from) return std::nullopt;
        learnt.bindings.push_back({*from, {}, storage});
    }
    return learnt;
}

std::optional<Translation> TranslationCache::fromLearnt(const Learnt& learnt, const Shape& shape) const {
    Translation out = learnt.translation;
    for (size_t j = 0; j < learnt.bindings.size(); ++j) {
        const Binding& b = learnt.bindings[j];
        if (b.literal < 0) continue;
        const auto v = stored(shape.literals[static_cast<size_t>(b.literal)].value, b.storage);
        if (!v || v->type() != out.constants[j].first.type()) return std::nullopt;
        out.constants[j].first = *v;
    }
    return out;
}

void TranslationCache::forget() {
    exact_.clear();
    shapes_.clear();
    seenOnce_.clear();
}

Translation TranslationCache::translate(const QString& text, std::int64_t generation, const Translate& translate,
                                        const StayedHome& stayedHome) {
    if (generation != generation_) {
        forget();
        generation_ = generation;
    }
    if (const auto it = exact_.constFind(text); it != exact_.constEnd()) return *it;
    const Shape shape = shapeOf(text);
    const bool hasLiterals = !shape.literals.empty();
    if (hasLiterals) {
        if (const auto it = shapes_.constFind(shape.key); it != shapes_.constEnd() && it->has_value())
            if (auto reused = fromLearnt(**it, shape)) return *std::move(reused);
    }
    Translation fresh = translate(text);
    if (!reusable(fresh) || !stayedHome()) return fresh;
    if (exact_.size() >= kMostEntries) exact_.clear();
    exact_.insert(text, fresh);
    // A shape is learnt the second time it is met with other values, not the first: most texts
    // typed once are never run again, and learning costs a second translation.
    if (hasLiterals && !shapes_.contains(shape.key)) {
        if (seenOnce_.contains(shape.key)) {
            if (shapes_.size() >= kMostEntries) shapes_.clear();
            shapes_.insert(shape.key, learn(text, fresh, shape, translate, stayedHome));
            seenOnce_.remove(shape.key);
        } else {
            if (seenOnce_.size() >= kMostEntries) seenOnce_.clear();
            seenOnce_.insert(shape.key);
        }
    }
    return fresh;
}

}  // namespace veranth::engine::sql
