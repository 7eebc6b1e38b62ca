// The walls between the application's parts, read from its includes:
// - a feature's `domain` includes neither a `data` nor a `presentation`
//   folder (of any feature): the rules of the trade know nothing of storage
//   or screens;
// - no feature includes a feature that includes it back, directly or
//   through others: features build on one another in one direction;
// - only the composition root (`src/app/`, `src/main.cpp`) includes across
//   many features: a feature builds on at most kMostFeatures others, `core`
//   on none, and nothing but the composition root includes `app/`.
// The few places that go further are listed below with their reason; a
// listed place that no longer goes further fails too, so the list stays
// true. Every quoted include is written from `src/` ("features/...",
// "core/...", "app/..."), so that none escapes the reading.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <functional>

namespace {

// How many other features one feature may build on.
constexpr int kMostFeatures = 4;

// Features that gather more than kMostFeatures others, and why.
const QMap<QString, QString> kWideFeatures{
    {QStringLiteral("pesee"),
     QStringLiteral("the weighing screen: its forms pick a farmer, a product and a container, follow the form "
                    "fields, record the weighings, show the live weight, print the ticket, for the signed-in user")},
    {QStringLiteral("home"), QStringLiteral("the home screen sums up the day across the other features' records")},
};

// Features that `core` builds on, and why.
const QMap<QString, QString> kCoreUsesOfFeatures{
    {QStringLiteral("authentication"),
     QStringLiteral("the main window's shell shows the signed-in user, the menu of their role and the sign-in "
                    "screens")},
};

// One quoted include of one source file.
struct Include {
    QString file;   // path under src/, as "features/weight/domain/entities/weight_data.h"
    int line = 0;   // 1-based
    QString target; // the included path, as written
};

QString featureOf(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    return parts.size() > 2 && parts.at(0) == QLatin1String("features") ? parts.at(1) : QString();
}

// "domain", "data", "presentation" (or another folder) of a feature's path.
QString layerOf(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    return parts.size() > 3 && parts.at(0) == QLatin1String("features") ? parts.at(2) : QString();
}

bool isCompositionRoot(const QString &path)
{
    return path.startsWith(QLatin1String("app/")) || path == QLatin1String("main.cpp");
}

QString where(const Include &include)
{
    return QStringLiteral("%1:%2 includes \"%3\"").arg(include.file).arg(include.line).arg(include.target);
}

// A cycle through `start` in `graph`, as the features in order (start first),
// or nothing. Depth-first, the neighbours in name order, so the cycle
// named is always the same one.
QStringList cycleThrough(const QString &start, const QMap<QString, QSet<QString>> &graph)
{
    QStringList path{start};
    QSet<QString> seen{start};
    std::function<bool(const QString &)> walk = [&](const QString &from) {
        QStringList next = graph.value(from).values();
        next.sort();
        for (const QString &to : next) {
            if (to == start) {
                return true;
            }
            if (seen.contains(to)) {
                continue;
            }
            seen.insert(to);
            path.append(to);
            if (walk(to)) {
                return true;
            }
            path.removeLast();
        }
        return false;
    };
    return walk(start) ? path : QStringList();
}

// Every breach of the rules among `includes`, one line each, naming the
// include that makes it; `features` are the feature folders that exist.
QStringList breaches(const QList<Include> &includes, const QStringList &features)
{
    QStringList found;
    // feature -> feature it includes -> the first include that does it
    QMap<QString, QMap<QString, Include>> featureEdges;
    QMap<QString, Include> coreUses;
    static const QRegularExpression rooted(QStringLiteral("^(features|core|app)/"));
    for (const Include &include : includes) {
        if (!rooted.match(include.target).hasMatch()) {
            found << QStringLiteral("include not written from src/: %1").arg(where(include));
            continue;
        }
        const QString from = featureOf(include.file);
        const QString to = featureOf(include.target);
        if (include.target.startsWith(QLatin1String("app/")) && !isCompositionRoot(include.file)) {
            found << QStringLiteral("only the composition root includes app/: %1").arg(where(include));
        }
        if (layerOf(include.file) == QLatin1String("domain") &&
            (layerOf(include.target) == QLatin1String("data") ||
             layerOf(include.target) == QLatin1String("presentation"))) {
            found << QStringLiteral("domain includes %1: %2").arg(layerOf(include.target), where(include));
        }
        if (!to.isEmpty() && !from.isEmpty() && from != to && !featureEdges[from].contains(to)) {
            featureEdges[from].insert(to, include);
        }
        if (!to.isEmpty() && include.file.startsWith(QLatin1String("core/")) && !coreUses.contains(to)) {
            coreUses.insert(to, include);
        }
    }

    QMap<QString, QSet<QString>> graph;
    for (auto edges = featureEdges.cbegin(); edges != featureEdges.cend(); ++edges) {
        graph[edges.key()] = QSet<QString>(edges->keyBegin(), edges->keyEnd());
    }
    QSet<QString> inCycleNamed;
    for (const QString &feature : graph.keys()) {
        if (inCycleNamed.contains(feature)) {
            continue;
        }
        const QStringList cycle = cycleThrough(feature, graph);
        if (cycle.isEmpty()) {
            continue;
        }
        QStringList steps;
        for (int i = 0; i < cycle.size(); ++i) {
            const QString &to = cycle.at((i + 1) % cycle.size());
            steps << where(featureEdges.value(cycle.at(i)).value(to));
            inCycleNamed.insert(cycle.at(i));
        }
        found << QStringLiteral("features include each other (%1 -> %2): %3")
                     .arg(cycle.join(QStringLiteral(" -> ")), cycle.first(), steps.join(QStringLiteral("; ")));
    }

    for (auto edges = featureEdges.cbegin(); edges != featureEdges.cend(); ++edges) {
        if (edges->size() > kMostFeatures && !kWideFeatures.contains(edges.key())) {
            QStringList names = edges->keys();
            found << QStringLiteral("feature %1 includes %2 features (at most %3 outside the composition root): %4")
                         .arg(edges.key())
                         .arg(edges->size())
                         .arg(kMostFeatures)
                         .arg(names.join(QStringLiteral(", ")));
        }
    }
    for (auto wide = kWideFeatures.cbegin(); wide != kWideFeatures.cend(); ++wide) {
        if (features.contains(wide.key()) && featureEdges.value(wide.key()).size() <= kMostFeatures) {
            found << QStringLiteral("feature %1 is listed as wide but includes %2 features: take it off the list")
                         .arg(wide.key())
                         .arg(featureEdges.value(wide.key()).size());
        }
    }
    for (auto use = coreUses.cbegin(); use != coreUses.cend(); ++use) {
        if (!kCoreUsesOfFeatures.contains(use.key())) {
            found << QStringLiteral("core includes the feature %1: %2").arg(use.key(), where(use.value()));
        }
    }
    for (auto allowed = kCoreUsesOfFeatures.cbegin(); allowed != kCoreUsesOfFeatures.cend(); ++allowed) {
        if (features.contains(allowed.key()) && !coreUses.contains(allowed.key())) {
            found << QStringLiteral("core is listed as using %1 but does not: take it off the list").arg(allowed.key());
        }
    }
    return found;
}

Include inc(const char *file, const char *target, int line = 1)
{
    return {QString::fromLatin1(file), line, QString::fromLatin1(target)};
}

} // namespace

Q_DECLARE_METATYPE(QList<Include>)

class FeatureBoundariesTest : public QObject {
    Q_OBJECT

private slots:
    // Each rule on a small tree of its own: what it must name, and what it
    // must let pass.
    void eachRuleNamesItsBreach_data()
    {
        QTest::addColumn<QList<Include>>("includes");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("layers in order") << QList<Include>{inc("features/a/presentation/x.h", "features/a/domain/y.h"),
                                                           inc("features/a/data/x.h", "features/a/domain/y.h"),
                                                           inc("features/a/domain/y.h", "core/errors/result.h"),
                                                           inc("app/root.cpp", "features/a/presentation/x.h")}
                                         << QStringList{};
        QTest::newRow("domain includes its data")
            << QList<Include>{inc("features/a/domain/repositories/r.h", "features/a/data/datasources/d.h", 4)}
            << QStringList{QStringLiteral("domain includes data: features/a/domain/repositories/r.h:4 "
                                          "includes \"features/a/data/datasources/d.h\"")};
        QTest::newRow("domain includes another feature's screen")
            << QList<Include>{inc("features/a/domain/e.h", "features/b/presentation/s.h", 2)}
            << QStringList{QStringLiteral(
                   "domain includes presentation: features/a/domain/e.h:2 includes \"features/b/presentation/s.h\"")};
        QTest::newRow("two features include each other")
            << QList<Include>{inc("features/a/data/x.h", "features/b/domain/y.h", 3),
                              inc("features/b/data/z.h", "features/a/domain/w.h", 5)}
            << QStringList{QStringLiteral("features include each other (a -> b -> a): features/a/data/x.h:3 includes "
                                          "\"features/b/domain/y.h\"; features/b/data/z.h:5 includes "
                                          "\"features/a/domain/w.h\"")};
        QTest::newRow("a loop through three features")
            << QList<Include>{inc("features/a/x.h", "features/b/x.h"), inc("features/b/x.h", "features/c/x.h"),
                              inc("features/c/x.h", "features/a/x.h")}
            << QStringList{QStringLiteral("features include each other (a -> b -> c -> a): features/a/x.h:1 includes "
                                          "\"features/b/x.h\"; features/b/x.h:1 includes \"features/c/x.h\"; "
                                          "features/c/x.h:1 includes \"features/a/x.h\"")};
        QTest::newRow("one direction is no loop")
            << QList<Include>{inc("features/a/x.h", "features/b/x.h"), inc("features/b/x.h", "features/c/x.h"),
                              inc("features/a/x.h", "features/c/x.h")}
            << QStringList{};
        QList<Include> wide;
        for (const char *to :
             {"features/b/x.h", "features/c/x.h", "features/d/x.h", "features/e/x.h", "features/f/x.h"}) {
            wide << inc("features/a/x.h", to);
        }
        QTest::newRow("a feature over five others")
            << wide
            << QStringList{QStringLiteral(
                   "feature a includes 5 features (at most 4 outside the composition root): b, c, d, e, f")};
        QList<Include> root;
        for (const char *to :
             {"features/b/x.h", "features/c/x.h", "features/d/x.h", "features/e/x.h", "features/f/x.h"}) {
            root << inc("app/factories.cpp", to);
        }
        QTest::newRow("the composition root over five") << root << QStringList{};
        QTest::newRow("core includes a feature")
            << QList<Include>{inc("core/database/db.cpp", "features/b/domain/e.h", 7)}
            << QStringList{QStringLiteral(
                   "core includes the feature b: core/database/db.cpp:7 includes \"features/b/domain/e.h\"")};
        QTest::newRow("a feature includes the composition root")
            << QList<Include>{inc("features/a/presentation/s.cpp", "app/screen_factories.h", 9)}
            << QStringList{QStringLiteral("only the composition root includes app/: features/a/presentation/s.cpp:9 "
                                          "includes \"app/screen_factories.h\"")};
        QTest::newRow("an include not written from src")
            << QList<Include>{inc("features/a/domain/e.h", "weight_data.h", 2)}
            << QStringList{
                   QStringLiteral("include not written from src/: features/a/domain/e.h:2 includes \"weight_data.h\"")};
    }

    void eachRuleNamesItsBreach()
    {
        QFETCH(QList<Include>, includes);
        QFETCH(QStringList, expected);
        // Features of their own names: the application's lists of wide
        // features and of core's uses do not apply to them.
        QCOMPARE(breaches(includes, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                                     QStringLiteral("e"), QStringLiteral("f")}),
                 expected);
    }

    void listedExceptionsStillHold()
    {
        // A wide feature that narrowed, and core that stopped using a listed
        // feature, are named so the lists are mended.
        const QStringList found =
            breaches({inc("features/pesee/x.h", "features/a/x.h"), inc("core/x.h", "core/y.h")},
                     {QStringLiteral("pesee"), QStringLiteral("a"), QStringLiteral("authentication")});
        QCOMPARE(found,
                 (QStringList{
                     QStringLiteral("feature pesee is listed as wide but includes 1 features: take it off the list"),
                     QStringLiteral("core is listed as using authentication but does not: take it off "
                                    "the list")}));
    }

    void theApplicationKeepsItsBoundaries()
    {
        const QDir src(QStringLiteral(TARVOLA_SOURCE_DIR "/src"));
        static const QRegularExpression quoted(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
        QList<Include> includes;
        int files = 0;
        QDirIterator sources(src.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                             QDirIterator::Subdirectories);
        while (sources.hasNext()) {
            const QString path = sources.next();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            ++files;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (int number = 0; number < lines.size(); ++number) {
                const QRegularExpressionMatch match = quoted.match(lines.at(number));
                if (match.hasMatch()) {
                    includes.append({src.relativeFilePath(path), number + 1, match.captured(1)});
                }
            }
        }
        const QStringList features =
            QDir(src.filePath(QStringLiteral("features"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // The reading saw the application, not an empty folder.
        QVERIFY2(files > 100, qPrintable(QString::number(files)));
        QVERIFY(features.contains(QStringLiteral("weighings")));
        QVERIFY(includes.size() > 500);
        for (auto wide = kWideFeatures.cbegin(); wide != kWideFeatures.cend(); ++wide) {
            QVERIFY2(features.contains(wide.key()), qPrintable(wide.key()));
        }
        const QStringList found = breaches(includes, features);
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("\n") + found.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(FeatureBoundariesTest)
#include "tst_feature_boundaries.moc"
