#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/sql/date_literal.h"
#include "engine/sql/sql_type.h"
#include "engine/sql/translation.h"

namespace veranth::engine::sql {

// Translations of statements already seen on one database, so that a statement run again is not
// parsed and translated again. Programs that loop over rows run one statement many times with
// other numbers and dates pasted into it; those values are bound constants in the translation,
// so one translation serves every such text once the cache has learnt, from two translations
// with different values, which constant each value becomes. A text whose values steer the
// translation itself (a negated number, a 0 that picks a Boolean result) keeps being translated
// anew.
class TranslationCache {
public:
    using Translate = std::function<Translation(const QString& text)>;
    // Whether the catalog the last translation was made against stayed within the database's own
    // design: a statement that reached another file or server is never reused, since that design
    // can change without this database knowing.
    using StayedHome = std::function<bool()>;

    // The translation of `text` against the catalog of `generation` (a new generation forgets
    // everything learnt before). `translate` makes a fresh one and raises what it raises.
    Translation translate(const QString& text, std::int64_t generation, const Translate& translate, const StayedHome& stayedHome);

    // Where a number or date of the text sits, what kind of literal it is and the value it reads as.
    struct Literal {
        qsizetype offset = 0;
        qsizetype length = 0;
        char kind = 0;  // 'i' 16-bit whole, 'l' 32-bit whole, 'd' decimal, 't' date
        Value value;
    };
    // The text with its numbers and dates taken out, and those values in order.
    struct Shape {
        QString key;
        std::vector<Literal> literals;
    };
    Shape shapeOf(const QString& text);

private:
    // Where each bound constant of a learnt translation comes from: a value the same for every
    // text of the shape, or literal number `literal` converted to the storage form `storage`.
    struct Binding {
        int literal = -1;
        Value fixed;
        SqlType storage = SqlType::Variant;
    };
    struct Learnt {
        Translation translation;
        std::vector<Binding> bindings;
    };

    std::optional<Translation> fromLearnt(const Learnt& learnt, const Shape& shape) const;
    std::optional<Learnt> learn(const QString& text, const Translation& first, const Shape& shape, const Translate& translate,
                                const StayedHome& stayedHome);
    QString probeText(const QString& text, const Shape& shape) const;
    std::optional<DateLiteralValue> dateOf(QStringView text);
    void forget();

    std::int64_t generation_ = -1;
    QHash<QString, Translation> exact_;
    QHash<QString, std::optional<Learnt>> shapes_;  // nullopt: the shape's values steer its translation
    QSet<QString> seenOnce_;
    QHash<QString, std::optional<DateLiteralValue>> dates_;
};

}  // namespace veranth::engine::sql
