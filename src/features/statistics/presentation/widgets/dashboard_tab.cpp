/*
 * Builds the statistics dashboard from the cubit's states and hands each outcome to the
 * LoadOutcomeView base. The constructor shows the current state, then listens. Every state goes
 * through _follow, which picks loading, failure, content or nothing. For a success, _dashboard
 * builds a whole new scrolling page from the StatisticsEntity, using the builders in the anonymous
 * namespace. Each builder parents its widgets to the widget it is given and derives object names
 * from the name passed in.
 */
#include "features/statistics/presentation/widgets/dashboard_tab.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/data_label.h"
#include "features/statistics/domain/entities/weighings_filter.h"
#include "features/statistics/presentation/widgets/statistics_format.h"
#include "features/statistics/presentation/widgets/statistics_widgets.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace tarvola {

namespace {

// Two lines on a StatCard, net weight and count. With name "today" the objects are "todayCard",
// "todayNetWeight" and "todayCount".
QWidget *periodCard(ReportIcon icon, ReportAccent accent, const QString &title, double netWeight, int count,
                    const QString &name, QWidget *parent)
{
    auto *card = new StatCard(icon, accent, title, parent);
    card->setObjectName(name + QStringLiteral("Card"));
    card->addLine(kilogramsText(netWeight), "statValue", name + QStringLiteral("NetWeight"));
    card->addLine(weighingsCountText(count), "statCaption", name + QStringLiteral("Count"));
    return card;
}

QWidget *statusCard(ReportIcon icon, ReportAccent accent, const QString &value, const QString &label,
                    const QString &name, QWidget *parent)
{
    // The card has no title. The value line takes `name` itself and the caption takes `name` +
    // "Label", so "pendingCount" gives "pendingCountCard", "pendingCount" and "pendingCountLabel".
    auto *card = new StatCard(icon, accent, QString(), parent);
    card->setObjectName(name + QStringLiteral("Card"));
    card->addLine(value, "statValue", name);
    card->addLine(label, "statCaption", name + QStringLiteral("Label"));
    return card;
}

// "Top produits" or "Top clients": one line per group, or "Aucune donnée".
QWidget *rankingBox(ReportIcon icon, const QString &title, const QList<RankedStat> &ranking, const QString &name,
                    QWidget *parent)
{
    auto *box = new ReportSection(icon, AppTheme::primary, title, parent);
    box->setObjectName(name);
    // An empty ranking shows one centred label, with a stretch below, and returns before the loop.
    if (ranking.isEmpty()) {
        auto *empty = new QLabel(QStringLiteral("Aucune donnée"), box);
        empty->setObjectName(QStringLiteral("rankingEmpty"));
        empty->setProperty("role", QStringLiteral("emptyText"));
        empty->setAlignment(Qt::AlignCenter);
        box->body()->addWidget(empty);
        box->body()->addStretch();
        return box;
    }
    // Groups are shown in the order given; the badge number is the index plus one.
    for (qsizetype index = 0; index < ranking.size(); ++index) {
        const RankedStat &group = ranking.at(index);
        auto *line = new QWidget(box);
        line->setObjectName(QStringLiteral("rankingLine"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(rankBadge(int(index) + 1, line));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *groupName = new ElidedLabel(group.name, line);
        groupName->setObjectName(QStringLiteral("rankingName"));
        groupName->setProperty("role", QStringLiteral("strong"));
        texts->addWidget(groupName);
        QLabel *count = dataLabel(weighingsCountText(group.count), line);
        count->setObjectName(QStringLiteral("rankingCount"));
        count->setProperty("role", QStringLiteral("statCaption"));
        texts->addWidget(count);
        row->addLayout(texts, 1);
        QLabel *weight = dataLabel(kilogramsText(group.totalWeight), line);
        weight->setObjectName(QStringLiteral("rankingWeight"));
        weight->setProperty("role", QStringLiteral("rowWeight"));
        row->addWidget(weight);
        // A screen reader hears one sentence per line, such as "1. name, 12 pesées, 1234.5 kg",
        // built from the same texts that are shown.
        line->setAccessibleName(
            QStringLiteral("%1. %2, %3, %4")
                .arg(index + 1)
                .arg(group.name, weighingsCountText(group.count), kilogramsText(group.totalWeight)));
        box->body()->addWidget(line);
    }
    // The stretch keeps the lines at the top when the box is taller than its content.
    box->body()->addStretch();
    return box;
}

QWidget *summaryBand(const StatisticsEntity &statistics, QWidget *parent)
{
    auto *band = new QFrame(parent);
    band->setObjectName(QStringLiteral("summaryBand"));
    band->setProperty("role", QStringLiteral("greenBand"));
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(14);
    row->addWidget(iconLabel(ReportIcon::Analytics, AppTheme::white, 40, band));
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Total cumulé"), band));
    QLabel *total = dataLabel(kilogramsText(statistics.totalNetWeight), band);
    total->setObjectName(QStringLiteral("totalNetWeight"));
    total->setProperty("role", QStringLiteral("bandValue"));
    left->addWidget(total);
    row->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    QLabel *count = dataLabel(weighingsCountText(statistics.completedCount), band);
    count->setObjectName(QStringLiteral("summaryCount"));
    count->setProperty("role", QStringLiteral("bandTitle"));
    count->setAlignment(Qt::AlignRight);
    right->addWidget(count);
    // The average divides the total by the completed count and shows "0" when that count is zero,
    // avoiding a division by zero. Example: 1235 kg over 10 weighings gives "123.5".
    const QString average = statistics.completedCount > 0
                                ? oneDecimal(statistics.totalNetWeight / statistics.completedCount)
                                : QStringLiteral("0");
    QLabel *averageLabel = dataLabel(QStringLiteral("Poids moyen: ") + average + QStringLiteral(" kg"), band);
    averageLabel->setObjectName(QStringLiteral("averageWeight"));
    averageLabel->setAlignment(Qt::AlignRight);
    right->addWidget(averageLabel);
    row->addLayout(right);
    // The accessible name is read back from the labels, so it matches exactly what is shown.
    band->setAccessibleName(QStringLiteral("Total cumulé ") + total->text() + QStringLiteral(", ") + count->text() +
                            QStringLiteral(", ") + averageLabel->text());
    return band;
}

// Net weight of each of the last 30 days (bars) and the day's number of
// weighings (line, right axis).
QWidget *lastDaysChart(const QList<DailyNetWeight> &days, QWidget *parent)
{
    // A fixed French locale makes day and month names French whatever the system locale.
    const QLocale french(QLocale::French, QLocale::France);
    auto *weights = new QBarSet(QStringLiteral("Poids net (kg)"));
    weights->setColor(AppTheme::success);
    weights->setBorderColor(AppTheme::success);
    auto *counts = new QLineSeries;
    counts->setName(QStringLiteral("Pesées"));
    counts->setColor(AppTheme::info);
    counts->setPointsVisible(true);
    QStringList labels;
    QStringList spoken;
    // The largest weight and count set the tops of the two value axes.
    double heaviest = 0.0;
    int busiest = 0;
    for (qsizetype index = 0; index < days.size(); ++index) {
        const DailyNetWeight &day = days.at(index);
        weights->append(day.netWeight);
        // A point's x is the day's index. Both series share the category axis, so a point sits
        // over its day's bar.
        counts->append(double(index), day.count);
        // Short labels ("ddd d") fit under the bars; the long form goes into the spoken
        // description.
        labels << french.toString(day.day, QStringLiteral("ddd d"));
        spoken << french.toString(day.day, QStringLiteral("dddd d MMMM")) + QStringLiteral(": ") +
                      kilogramsText(day.netWeight) + QStringLiteral(", ") + weighingsCountText(day.count);
        heaviest = std::max(heaviest, day.netWeight);
        busiest = std::max(busiest, day.count);
    }

    // The chart takes ownership of the series and axes added to it, and the QChartView takes
    // ownership of the chart.
    auto *bars = new QBarSeries;
    bars->append(weights);
    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("Poids net des 30 derniers jours"));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->addSeries(bars);
    chart->addSeries(counts);
    auto *dayAxis = new QBarCategoryAxis;
    dayAxis->append(labels);
    // Thirty labels are written vertically and not truncated, so every day stays readable.
    dayAxis->setLabelsAngle(-90);
    dayAxis->setTruncateLabels(false);
    chart->addAxis(dayAxis, Qt::AlignBottom);
    bars->attachAxis(dayAxis);
    counts->attachAxis(dayAxis);
    auto *weightAxis = new QValueAxis;
    weightAxis->setTitleText(QStringLiteral("kg"));
    weightAxis->setLabelFormat(QStringLiteral("%.0f"));
    // Labels are whole kilograms: the axis spans at least 5 kg, so that the
    // nice ticks fall at least 1 kg apart (below that, "%.0f" would show
    // "0 0 0 1 1 1" on a chart without weighings).
    weightAxis->setRange(0, std::max(heaviest * 1.05, 5.0));
    // applyNiceNumbers can widen the range. With no weighings the range is 0 to 5; with a heaviest
    // day of 100 kg it starts from 0 to 105.
    weightAxis->applyNiceNumbers();
    chart->addAxis(weightAxis, Qt::AlignLeft);
    bars->attachAxis(weightAxis);
    auto *countAxis = new QValueAxis;
    countAxis->setTitleText(QStringLiteral("Pesées"));
    countAxis->setLabelFormat(QStringLiteral("%d"));
    // Whole counts on evenly spaced ticks (a tick every 1.3 weighings would
    // show "0 1 2 3 5 6").
    const CountAxisScale scale = countAxisScale(busiest);
    countAxis->setRange(0, scale.top);
    countAxis->setTickCount(scale.tickCount);
    chart->addAxis(countAxis, Qt::AlignRight);
    counts->attachAxis(countAxis);
    chart->legend()->setAlignment(Qt::AlignBottom);

    auto *view = new QChartView(chart, parent);
    view->setObjectName(QStringLiteral("lastDaysChart"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(360);
    view->setAccessibleName(chart->title());
    // The spoken description lists every day, separated by semicolons, since the chart itself
    // can't be read aloud.
    view->setAccessibleDescription(spoken.join(QStringLiteral("; ")));
    return view;
}

} // namespace

// The base class is given the "statistics" prefix of its view names and the loading text.
DashboardTab::DashboardTab(std::shared_ptr<StatisticsCubit> cubit, std::function<void()> onRetry, QWidget *parent)
    : LoadOutcomeView(QStringLiteral("statistics"), QStringLiteral("Chargement des statistiques"), parent),
      m_cubit(std::move(cubit)), m_onRetry(std::move(onRetry))
{
    setObjectName(QStringLiteral("dashboardTab"));
    // The current state is shown before listening, so the tab is not blank until the next change.
    _follow(m_cubit->state());
    m_cubit->listen(this, [this](const StatisticsState &state) { _follow(state); });
}

void DashboardTab::_follow(const StatisticsState &state)
{
    // Loading, failure and success are tested in turn; any other state, such as the initial one,
    // shows nothing.
    if (std::holds_alternative<StatisticsLoading>(state)) {
        showLoading();
    } else if (const auto *failed = std::get_if<StatisticsFailure>(&state)) {
        showFailure(failed->failure, m_onRetry);
    } else if (const auto *loaded = std::get_if<StatisticsSuccess>(&state)) {
        showContent(_dashboard(loaded->statistics));
    } else {
        showNothing();
    }
}

QWidget *DashboardTab::_dashboard(const StatisticsEntity &statistics)
{
    QVBoxLayout *layout = nullptr;
    // scrollingReportPage fills `layout`. Its parent widget is the page content, which parents
    // every card, box and chart below.
    QScrollArea *scroll = scrollingReportPage(QStringLiteral("dashboardScroll"), layout, this);
    QWidget *content = layout->parentWidget();

    auto *periods = new QHBoxLayout;
    periods->setSpacing(12);
    // Today, week and month cards, left to right.
    periods->addWidget(periodCard(ReportIcon::Today, ReportAccent::Primary, QStringLiteral("Aujourd'hui"),
                                  statistics.todayNetWeight, statistics.todayCount, QStringLiteral("today"), content));
    periods->addWidget(periodCard(ReportIcon::DateRange, ReportAccent::Info, QStringLiteral("Cette semaine"),
                                  statistics.weekNetWeight, statistics.weekCount, QStringLiteral("week"), content));
    periods->addWidget(periodCard(ReportIcon::Month, ReportAccent::Accent, QStringLiteral("Ce mois"),
                                  statistics.monthNetWeight, statistics.monthCount, QStringLiteral("month"), content));
    layout->addLayout(periods);

    auto *statuses = new QHBoxLayout;
    statuses->setSpacing(12);
    statuses->addWidget(
        statusCard(ReportIcon::Hourglass, ReportAccent::Warning, QString::number(statistics.pendingCount),
                   weighingStatusCountCaption(WeighingStatus::inProgress), QStringLiteral("pendingCount"), content));
    statuses->addWidget(statusCard(ReportIcon::Check, ReportAccent::Success, QString::number(statistics.completedCount),
                                   weighingStatusCountCaption(WeighingStatus::completed),
                                   QStringLiteral("completedCount"), content));
    statuses->addWidget(statusCard(ReportIcon::Cancel, ReportAccent::Error, QString::number(statistics.cancelledCount),
                                   weighingStatusCountCaption(WeighingStatus::cancelled),
                                   QStringLiteral("cancelledCount"), content));
    // The refraction is optional: "-" when absent, else one decimal and "%", so 12.5 gives
    // "12.5%".
    statuses->addWidget(statusCard(ReportIcon::Percent, ReportAccent::Teal,
                                   statistics.averageRefraction
                                       ? oneDecimal(*statistics.averageRefraction) + QStringLiteral("%")
                                       : QStringLiteral("-"),
                                   QStringLiteral("Réfraction moy."), QStringLiteral("averageRefraction"), content));
    layout->addLayout(statuses);

    auto *rankings = new QHBoxLayout;
    rankings->setSpacing(12);
    // Equal stretch factors split the width evenly between the two rankings.
    rankings->addWidget(rankingBox(ReportIcon::Inventory, QStringLiteral("Top produits"), statistics.topProducts,
                                   QStringLiteral("topProductsBox"), content),
                        1);
    rankings->addWidget(rankingBox(ReportIcon::People, QStringLiteral("Top clients"), statistics.topFarmers,
                                   QStringLiteral("topFarmersBox"), content),
                        1);
    layout->addLayout(rankings);

    layout->addWidget(summaryBand(statistics, content));
    layout->addWidget(lastDaysChart(statistics.lastDays, content));
    layout->addStretch();
    // The scroll area, not the content, is what showContent receives.
    return scroll;
}

} // namespace tarvola
