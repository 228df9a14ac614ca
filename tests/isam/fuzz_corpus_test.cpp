#include "tests/fuzz/fuzz_readers.h"
#include "tests/fuzz/fuzz_paradox_input.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Reader = std::function<bool(const QByteArray&)>;

struct Target {
    const char* corpus;
    Reader read;
};

const Target kTargets[] = {
    {"dbf", veranth::fuzzing::readDbfInput},
    {"text", veranth::fuzzing::readTextInput},
    {"xls", [](const QByteArray& b) { return veranth::fuzzing::readWorkbookInput(b, "T.xls"); }},
    {"xlsx", [](const QByteArray& b) { return veranth::fuzzing::readWorkbookInput(b, "T.xlsx"); }},
    {"paradox", veranth::fuzzing::readParadoxInput},
};

// The corpus holds good files (the seeds) and, under a prefix, inputs kept for what they once
// did: "fault-" those the fuzzers broke a reader with, kept so the fault stays fixed, and
// "reach-" damaged inputs that reach refusals and corners the seeds do not.
QList<QByteArray> corpusOf(const char* target, QLatin1String prefix) {
    QList<QByteArray> inputs;
    const QDir dir(QStringLiteral(VERANTH_FUZZ_CORPUS "/") + QString::fromLatin1(target));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        const bool kept = name.startsWith(QLatin1String("fault-")) || name.startsWith(QLatin1String("reach-"));
        if (prefix.isEmpty() ? kept : !name.startsWith(prefix)) continue;
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly)) inputs << f.readAll();
    }
    return inputs;
}

void expectEachReadOrRefused(QLatin1String prefix) {
    for (const auto& target : kTargets) {
        SCOPED_TRACE(target.corpus);
        for (const QByteArray& input : corpusOf(target.corpus, prefix)) target.read(input);
    }
}

// Each seed reads as the good file it is; its truncations and byte changes are read or
// refused with an engine error, never anything worse.
TEST(IsamFuzzCorpus, SeedsReadAndTheirDamagedVariantsAreReadOrRefused) {
    for (const auto& target : kTargets) {
        SCOPED_TRACE(target.corpus);
        const QList<QByteArray> seeds = corpusOf(target.corpus, QLatin1String());
        ASSERT_FALSE(seeds.isEmpty());
        for (const QByteArray& seed : seeds) {
            EXPECT_TRUE(target.read(seed)) << "a seed of the corpus is refused";
            for (qsizetype n = 0; n < seed.size(); n += std::max<qsizetype>(1, seed.size() / 40)) target.read(seed.left(n));
            const char values[] = {'\0', '\xFF', '\x7F', '\x01'};
            for (qsizetype i = 0; i < seed.size(); i += std::max<qsizetype>(1, seed.size() / 80))
                for (char v : values) {
                    QByteArray bad = seed;
                    bad[i] = v;
                    target.read(bad);
                }
        }
    }
}

TEST(IsamFuzzCorpus, InputsThatOnceBrokeAReaderAreReadOrRefused) { expectEachReadOrRefused(QLatin1String("fault-")); }

TEST(IsamFuzzCorpus, InputsReachingCornersTheSeedsMissAreReadOrRefused) { expectEachReadOrRefused(QLatin1String("reach-")); }

}  // namespace
