/*
 * Builds the home screen from a HomeCubit's state: a loading view, a failure with retry, or a
 * scrolling dashboard. The dashboard holds a greeting header, four summary cards, quick actions,
 * the pending weighings and a table of the latest completed ones. At construction the screen opens
 * the cubit's data for the AuthCubit's scope and viewer, then rebuilds the whole dashboard on each
 * state; F5 and the refresh button ask for a new read. The AuthCubit also decides whether the
 * add-farmer action shows. Each quick action comes from the caller and is optional; its button is
 * left out when unset.
 */
#include "features/home/presentation/screens/home_screen.h"
#include "core/utils/french_count.h"

#include "core/common/app_menu_state/app_menu_item.h"
#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/data_label.h"
#include "core/constants/glossary.h"
#include "features/farmers/presentation/screens/farmers_list.h"
#include "features/farmers/presentation/widgets/farmer_form_dialog.h"
#include "features/home/presentation/widgets/recent_weighings_table.h"
#include "features/statistics/domain/entities/weighings_filter.h"
#include "features/statistics/presentation/widgets/statistics_format.h"
#include "features/statistics/presentation/widgets/statistics_widgets.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvola {

namespace {

// The same cap as the summary's pending list, so the box never lists more than the summary holds.
constexpr qsizetype kPendingShown = kHomePendingShown;

// A stat card with three lines: value, title and subtitle. Object names are derived from `name`;
// for example, "todayCount" gives "todayCountCard" and "todayCountTitle", and the value line takes
// "todayCount" itself.
QWidget *summaryCard(ReportIcon icon, ReportAccent accent, const QString &value, const QString &title,
                     const QString &subtitle, const QString &name, QWidget *parent)
{
    auto *card = new StatCard(icon, accent, QString(), parent);
    card->setObjectName(name + QStringLiteral("Card"));
    card->addLine(value, "statValue", name);
    card->addLine(title, "statTitle", name + QStringLiteral("Title"));
    card->addLine(subtitle, "statCaption", name + QStringLiteral("Subtitle"));
    return card;
}

// A quick action: icon, label and a forward arrow; a real push button, so it
// takes the keyboard focus and reacts to Space and Enter.
QPushButton *quickActionButton(ReportIcon icon, const QString &label, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setProperty("variant", QStringLiteral("quickAction"));
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(48);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    QLabel *symbol = iconLabel(icon, AppTheme::primary, 22, button);
    auto *text = new QLabel(label, button);
    QLabel *arrow = iconLabel(ReportIcon::Forward, AppTheme::primary, 18, button);
    // The child labels let mouse events through, so a click on the icon, the text or the arrow
    // reaches the button.
    for (QLabel *part : {symbol, text, arrow}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    row->addWidget(symbol);
    row->addWidget(text, 1);
    row->addWidget(arrow);
    return button;
}

} // namespace

HomeScreen::HomeScreen(std::shared_ptr<HomeCubit> homeCubit, std::shared_ptr<AuthCubit> authCubit, QuickActions actions,
                       QWidget *parent)
    : LoadOutcomeView(QStringLiteral("home"), QStringLiteral("Chargement de l'accueil"), parent),
      m_home(std::move(homeCubit)), m_auth(std::move(authCubit)), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("homeScreen"));
    // First: figures held for someone else are dropped before anything is
    // shown, and those still good are shown without a read.
    m_home->openHomeData(m_auth->currentUserIdIfOperator(), _viewerId());
    // Shows whatever state the cubit already holds, so kept figures appear without waiting for a
    // change.
    _follow(m_home->state());
    // Every later state goes through _follow and rebuilds the view.
    m_home->listen(this, [this](const HomeState &state) { _follow(state); });
    // A role changed while the screen is on view shows or hides the farmer
    // action at once.
    m_auth->listen(this, [this](const AuthState &) {
        // The check is needed because the add-farmer button exists only once a dashboard has been
        // built with a create-farmer factory.
        if (m_addFarmerButton) {
            m_addFarmerButton->setVisible(_mayAddFarmers());
        }
    });
    // F5 reads again, as "Actualiser" does.
    auto *refreshKey = new QShortcut(QKeySequence::Refresh, this);
    connect(refreshKey, &QShortcut::activated, this, &HomeScreen::_load);
}

HomeScreen::~HomeScreen()
{
    // The create-farmer cubit is made only on the first click of "Ajouter un client", so there may
    // be none to close.
    if (m_createFarmer) {
        m_createFarmer->close();
    }
}

std::optional<qint64> HomeScreen::_viewerId() const
{
    const auto &user = m_auth->signedInUser();
    // The signed-in user's id, or none when nobody is signed in.
    return user ? std::optional<qint64>(user->id) : std::nullopt;
}

void HomeScreen::_load()
{
    // Takes the same arguments as openHomeData, but always asks for a fresh read.
    m_home->loadHomeData(m_auth->currentUserIdIfOperator(), _viewerId());
}

void HomeScreen::_follow(const HomeState &state)
{
    // Each state maps to one view. A failure offers a retry that reloads, and any other state
    // shows nothing.
    if (std::holds_alternative<HomeLoading>(state)) {
        showLoading();
    } else if (const auto *failed = std::get_if<HomeFailure>(&state)) {
        showFailure(failed->failure, [this] { _load(); });
    } else if (const auto *loaded = std::get_if<HomeSuccess>(&state)) {
        // A new dashboard is built for each success; no widget from an earlier one is reused.
        showContent(_dashboard(*loaded));
    } else {
        showNothing();
    }
}

QWidget *HomeScreen::_dashboard(const HomeSuccess &data)
{
    const HomeSummary &summary = data.summary;
    QVBoxLayout *layout = nullptr;
    // scrollingReportPage returns the scroll area and sets `layout` through its reference
    // parameter; the content widget is that layout's parent.
    QScrollArea *scroll = scrollingReportPage(QStringLiteral("homeScroll"), layout, this);
    QWidget *content = layout->parentWidget();

    layout->addWidget(_header(data, content));

    auto *summaryLine = new QHBoxLayout;
    auto *summaryTitle = new QLabel(QStringLiteral("Résumé du jour"), content);
    summaryTitle->setProperty("role", QStringLiteral("heading"));
    summaryLine->addWidget(summaryTitle);
    summaryLine->addStretch();
    // The figures are kept between visits: this reads them again.
    auto *refresh = new AppIconButton(AppIconKind::Refresh, AppTheme::primary, QStringLiteral("Actualiser"),
                                      QStringLiteral("refreshHomeButton"), content);
    connect(refresh, &QToolButton::clicked, this, &HomeScreen::_load);
    summaryLine->addWidget(refresh);
    layout->addLayout(summaryLine);
    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    cards->addWidget(summaryCard(ReportIcon::Scale, ReportAccent::Success, QString::number(summary.todayCount),
                                 QStringLiteral("Pesées terminées"), kilogramsText(summary.todayWeight),
                                 QStringLiteral("todayCount"), content));
    // pendingCount counts every weighing in progress, not only the ones listed below.
    cards->addWidget(summaryCard(ReportIcon::Hourglass, ReportAccent::Warning, QString::number(summary.pendingCount),
                                 weighingStatusCountCaption(WeighingStatus::inProgress), QStringLiteral("à compléter"),
                                 QStringLiteral("pendingCount"), content));
    // The average is today's weight over today's count; for example, 12000 kg over 4 weighings
    // gives 3000 kg. With no weighing today a dash is shown, which also avoids dividing by zero.
    cards->addWidget(summaryCard(
        ReportIcon::Trend, ReportAccent::Info,
        summary.todayCount > 0 ? kilogramsText(summary.todayWeight / summary.todayCount) : QStringLiteral("-"),
        QStringLiteral("Poids moyen"), QStringLiteral("par pesée"), QStringLiteral("averageWeight"), content));
    cards->addWidget(summaryCard(ReportIcon::Inventory, ReportAccent::Accent, QString::number(summary.todayProducts),
                                 QStringLiteral("Produits"), QStringLiteral("différents"),
                                 QStringLiteral("todayProducts"), content));
    layout->addLayout(cards);

    auto *boxes = new QHBoxLayout;
    boxes->setSpacing(12);
    boxes->addWidget(_quickActions(content), 1);
    boxes->addWidget(_pendingBox(summary.pending, summary.pendingCount, content), 2);
    layout->addLayout(boxes);

    layout->addWidget(_recentBox(summary.recent, content));
    layout->addStretch();
    return scroll;
}

QWidget *HomeScreen::_header(const HomeSuccess &data, QWidget *parent)
{
    // Weekday and month names come out in French whatever the system locale is.
    const QLocale french(QLocale::French, QLocale::France);
    auto *header = new QFrame(parent);
    header->setObjectName(QStringLiteral("welcomeHeader"));
    header->setProperty("role", QStringLiteral("greenBand"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 16, 20, 16);

    auto *left = new QVBoxLayout;
    // Greeting, date and time come from data.now, the moment of the summary; they stay fixed until
    // the next rebuild.
    auto *greeting = new QLabel(greetingAt(data.now.time()) + QStringLiteral(" !"), header);
    greeting->setObjectName(QStringLiteral("greetingText"));
    greeting->setProperty("role", QStringLiteral("bandTitle"));
    left->addWidget(greeting);
    const QString companyName =
        data.company && !data.company->name.trimmed().isEmpty() ? data.company->name : QStringLiteral("Tarvola");
    QLabel *company = dataLabel(companyName, header);
    company->setObjectName(QStringLiteral("companyName"));
    left->addWidget(company);
    row->addLayout(left, 1);

    row->addWidget(iconLabel(ReportIcon::Calendar, AppTheme::white, 28, header));
    auto *right = new QVBoxLayout;
    QLabel *date = dataLabel(french.toString(data.now.date(), QStringLiteral("dddd d MMMM yyyy")), header);
    date->setObjectName(QStringLiteral("todayDate"));
    date->setAlignment(Qt::AlignRight);
    right->addWidget(date);
    QLabel *time = dataLabel(data.now.toString(QStringLiteral("HH:mm")), header);
    time->setObjectName(QStringLiteral("currentTime"));
    time->setProperty("role", QStringLiteral("bandTitle"));
    time->setAlignment(Qt::AlignRight);
    right->addWidget(time);
    row->addLayout(right);
    // Screen readers get the header as one phrase: greeting, company, date and time joined by
    // commas.
    header->setAccessibleName(QStringList{greeting->text(), companyName, date->text(), time->text()}.join(", "));
    return header;
}

QWidget *HomeScreen::_quickActions(QWidget *parent)
{
    auto *box = new ReportSection(ReportIcon::Lightning, AppTheme::warning, QStringLiteral("Actions rapides"), parent);
    box->setObjectName(QStringLiteral("quickActionsBox"));
    // Each action gets a button only when its callback is set.
    if (m_actions.newWeighing) {
        auto *button = quickActionButton(ReportIcon::Scale, glossary::newWeighing(),
                                         QStringLiteral("quickNewWeighingButton"), box);
        connect(button, &QPushButton::clicked, this, [this] { m_actions.newWeighing(); });
        box->body()->addWidget(button);
    }
    if (m_actions.makeCreateFarmerCubit) {
        auto *button = quickActionButton(ReportIcon::PersonAdd, QStringLiteral("Ajouter un client"),
                                         QStringLiteral("quickAddFarmerButton"), box);
        connect(button, &QPushButton::clicked, this, &HomeScreen::_addFarmer);
        // The role sets the visibility now; the auth listener in the constructor updates it later.
        button->setVisible(_mayAddFarmers());
        // Kept so that the auth listener can show or hide this button.
        m_addFarmerButton = button;
        box->body()->addWidget(button);
    }
    if (m_actions.showStatistics) {
        auto *button = quickActionButton(ReportIcon::Chart, QStringLiteral("Voir les statistiques"),
                                         QStringLiteral("quickStatisticsButton"), box);
        connect(button, &QPushButton::clicked, this, [this] { m_actions.showStatistics(); });
        box->body()->addWidget(button);
    }
    box->body()->addStretch();
    return box;
}

QWidget *HomeScreen::_pendingBox(const QList<WeighingEntity> &pending, int pendingCount, QWidget *parent)
{
    auto *box =
        new ReportSection(ReportIcon::Hourglass, AppTheme::warning, QStringLiteral("Pesées en attente"), parent);
    box->setObjectName(QStringLiteral("pendingBox"));
    // The badge shows the full pending count, not the number of lines listed.
    QLabel *badge = dataLabel(QString::number(pendingCount), box);
    badge->setObjectName(QStringLiteral("pendingBadge"));
    badge->setProperty("role", QStringLiteral("countBadge"));
    badge->setAccessibleName(weighingsCount(pendingCount) + QStringLiteral(" en attente"));
    box->heading()->insertWidget(2, badge);

    // With nothing pending, a placeholder is shown and the box returns before the lines and the
    // "more" caption.
    if (pending.isEmpty()) {
        auto *empty = new QWidget(box);
        empty->setObjectName(QStringLiteral("pendingEmpty"));
        auto *row = new QHBoxLayout(empty);
        row->addStretch();
        row->addWidget(iconLabel(ReportIcon::Check, AppTheme::success, 24, empty));
        auto *text = new QLabel(QStringLiteral("Aucune pesée en attente"), empty);
        text->setObjectName(QStringLiteral("pendingEmptyText"));
        text->setProperty("role", QStringLiteral("emptyText"));
        row->addWidget(text);
        row->addStretch();
        box->body()->addWidget(empty);
        box->body()->addStretch();
        return box;
    }
    // The lines are capped at kPendingShown again, even if the list holds more.
    for (qsizetype index = 0; index < std::min(kPendingShown, pending.size()); ++index) {
        const WeighingEntity &weighing = pending.at(index);
        auto *line = new QWidget(box);
        line->setObjectName(QStringLiteral("pendingLine"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto *left = new QVBoxLayout;
        left->setSpacing(0);
        QLabel *code = dataLabel(weighingCodeText(weighing), line);
        code->setObjectName(QStringLiteral("pendingCode"));
        code->setProperty("role", QStringLiteral("strong"));
        left->addWidget(code);
        // A missing farmer or product shows as a dash on its side of the bullet.
        const QString who = textOrDash(weighing.farmerName) + QStringLiteral(" • ") + textOrDash(weighing.productName);
        auto *names = new ElidedLabel(who, line);
        names->setObjectName(QStringLiteral("pendingNames"));
        names->setProperty("role", QStringLiteral("statCaption"));
        left->addWidget(names);
        row->addLayout(left, 1);
        auto *right = new QVBoxLayout;
        right->setSpacing(0);
        QLabel *weight = dataLabel(kilogramsText(weighing.weight1), line);
        weight->setObjectName(QStringLiteral("pendingWeight"));
        weight->setProperty("role", QStringLiteral("strong"));
        weight->setAlignment(Qt::AlignRight);
        right->addWidget(weight);
        QLabel *date =
            dataLabel(weighing.weighingDate1 ? weighing.weighingDate1->toString(QStringLiteral("dd/MM HH:mm"))
                                             : QStringLiteral("-"),
                      line);
        date->setObjectName(QStringLiteral("pendingDate"));
        date->setProperty("role", QStringLiteral("statCaption"));
        date->setAlignment(Qt::AlignRight);
        right->addWidget(date);
        row->addLayout(right);
        line->setAccessibleName(QStringList{code->text(), who, weight->text(), date->text()}.join(", "));
        box->body()->addWidget(line);
    }
    // For example, 8 pending with 5 shown gives "+ 3 autres en attente".
    if (pendingCount > kPendingShown) {
        QLabel *more = dataLabel(QStringLiteral("+ %1 autres en attente").arg(pendingCount - kPendingShown), box);
        more->setObjectName(QStringLiteral("pendingMore"));
        more->setProperty("role", QStringLiteral("statCaption"));
        more->setAlignment(Qt::AlignCenter);
        box->body()->addWidget(more);
    }
    box->body()->addStretch();
    return box;
}

QWidget *HomeScreen::_recentBox(const QList<WeighingEntity> &recent, QWidget *parent)
{
    auto *box =
        new ReportSection(ReportIcon::History, AppTheme::primary, QStringLiteral("Dernières pesées terminées"), parent);
    box->setObjectName(QStringLiteral("recentBox"));
    if (recent.isEmpty()) {
        auto *empty = new QLabel(QStringLiteral("Aucune pesée récente"), box);
        empty->setObjectName(QStringLiteral("recentEmpty"));
        empty->setProperty("role", QStringLiteral("emptyText"));
        empty->setAlignment(Qt::AlignCenter);
        box->body()->addWidget(empty);
        return box;
    }
    auto *table = new RecentWeighingsTable(new RecentWeighingsModel(recent), box);
    box->body()->addWidget(table);
    // The print button exists only when an openTicket callback is set.
    if (m_actions.openTicket) {
        auto *print = new AppPrimaryButton(QStringLiteral("Imprimer le bon"),
                                           appIcon(AppIconKind::Print, AppTheme::primary), {}, box);
        print->setObjectName(QStringLiteral("printRecentTicketButton"));
        // It stays disabled until a row of the table becomes current.
        print->setEnabled(false);
        // Activating a row (double click or Enter) and clicking print share this path; an invalid
        // index, such as no current row, opens nothing.
        const auto open = [this, table](const QModelIndex &index) {
            if (index.isValid()) {
                m_actions.openTicket(table->recentModel()->weighingAt(index.row()));
            }
        };
        connect(table, &QAbstractItemView::activated, this, open);
        connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, print,
                [print](const QModelIndex &current) { print->setEnabled(current.isValid()); });
        connect(print, &QPushButton::clicked, this, [table, open] { open(table->currentIndex()); });
        box->body()->addWidget(print, 0, Qt::AlignRight);
    }
    return box;
}

bool HomeScreen::_mayAddFarmers() const
{
    const auto &user = m_auth->signedInUser();
    // No signed-in user, or no create-farmer factory, means no add action.
    if (!user || !m_actions.makeCreateFarmerCubit) {
        return false;
    }
    // The same gate as the menu: whoever reaches "Clients" may add a farmer.
    const auto entries = getMenuItemsForRole(user->role);
    return std::any_of(entries.begin(), entries.end(),
                       [](const AppMenuItem &entry) { return entry.index == AppMenuIndex::Clients; });
}

void HomeScreen::_addFarmer()
{
    // Checked again at click time, since the role may have changed after the button was shown.
    if (!_mayAddFarmers()) {
        return;
    }
    // One cubit serves every dialog, and its listener is attached only once, so each result gives
    // a single notice.
    if (!m_createFarmer) {
        m_createFarmer = m_actions.makeCreateFarmerCubit();
        m_createFarmer->listen(this, [this](const CreateFarmerCubit::State &state) {
            if (std::holds_alternative<CreateFarmerSuccess>(state)) {
                AppNotice::show(this, FarmerCatalogueTraits::texts().createdNotice, AppNotice::Kind::Success);
            } else if (const auto *failed = std::get_if<CreateFarmerFailed>(&state)) {
                AppNotice::showFailure(this, failed->failure);
            }
        });
    }
    auto *dialog = new FarmerFormDialog(
        std::nullopt, [cubit = m_createFarmer](const FarmerEntity &farmer) { cubit->call(farmer); }, this);
    // Deleted when closed, so repeated clicks do not pile up dialogs; open() returns at once
    // instead of blocking.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace tarvola
