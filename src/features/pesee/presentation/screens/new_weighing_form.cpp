/*
 * Builds the screen for a new first weighing and drives it from several state holders. The
 * constructor stacks a first-load indicator over two columns, the form on the left and the weight
 * panel on the right, then _followHolders subscribes to the product, container, field and save
 * holders and starts their loads. The farmer search runs on a worker with a generation counter, so
 * stale answers are dropped and Down or Enter typed early wait for the matching answer. _submit
 * gathers every choice into one input for the save holder, whose states drive the busy ring and
 * the final notice.
 */
#include "features/pesee/presentation/screens/new_weighing_form.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/app_theme.h"
#include "core/common/widgets/data_label.h"
#include "core/common/widgets/enter_submits.h"
#include "core/common/widgets/loading_widget.h"
#include "core/common/widgets/working_area.h"
#include "core/constants/glossary.h"
#include "core/utils/async.h"
#include "features/pesee/presentation/screens/farmer_result_delegate.h"
#include "features/pesee/presentation/screens/weight_capture_section.h"
#include "features/pesee/presentation/state/new_weighing_input.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace tarvola {

namespace {
// The role property gives every section heading the same title style.
QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("role", QStringLiteral("title"));
    return label;
}

// The list text is name, dash and price; without a price the price part shows a dash: a product
// "Cacao" sold by "kg" gives "Cacao - - FCFA/kg".
QString productEntry(const ProductEntity &product)
{
    return product.name + QStringLiteral(" - ") +
           (product.unitPrice ? unitPriceText(*product.unitPrice, product.unit)
                              : QStringLiteral("- FCFA/") + product.unit);
}

// The tare shows with one decimal: tare 0.5 gives "Sac (Tare: 0.5 kg)".
QString containerEntry(const WeighingContainerEntity &container)
{
    return container.name + QStringLiteral(" (Tare: ") + QString::number(container.tareWeight, 'f', 1) +
           QStringLiteral(" kg)");
}
} // namespace

// Refraction percentages offered, in the combo's order; a function-local static builds the list
// once.
const QList<double> &NewWeighingForm::refractionChoices()
{
    static const QList<double> choices{0, 1, 2, 3, 5, 10};
    return choices;
}

NewWeighingForm::NewWeighingForm(const PeseeDependencies &dependencies, std::function<void()> onSaved,
                                 std::function<void()> onAbandon, QWidget *parent)
    : QWidget(parent), m_dependencies(dependencies), m_onSaved(std::move(onSaved)), m_onAbandon(std::move(onAbandon)),
      m_products(dependencies.makeGetProductsCubit()), m_containers(dependencies.makeGetWeighingContainersCubit()),
      m_create(dependencies.makeCreateWeighingCubit()), m_fieldsCubit(dependencies.makeWeighingFormFieldsCubit())
{
    setObjectName(QStringLiteral("newWeighingForm"));
    // Page 0 is the first-load indicator, page 1 the two columns; _onFields switches between them.
    m_root = new QStackedLayout(this);
    auto *firstLoad = new LoadingWidget(AppTheme::primary, this);
    m_root->addWidget(firstLoad);

    auto *columns = new QWidget(this);
    auto *columnsLayout = new QHBoxLayout(columns);
    m_root->addWidget(columns);

    // The form column takes three parts of the width for the weight column's two.
    columnsLayout->addWidget(_makeFormColumn(columns), 3);
    columnsLayout->addWidget(_makeWeightColumn(columns), 2);
    // Subscriptions and loads start last, once every widget the listeners touch exists.
    _followHolders();
}

// The form's sections, built in this order (the order of the keyboard's
// walk through the form).

// The left column: the form, or a progress indicator while no field arrived.
QWidget *NewWeighingForm::_makeFormColumn(QWidget *parent)
{
    auto *left = new QWidget(parent);
    // Page 0 is a progress indicator and page 1 the scrolling form; _onFields picks the page.
    m_leftStack = new QStackedLayout(left);
    m_leftStack->addWidget(new LoadingWidget(AppTheme::primary, left));
    auto *scroll = new QScrollArea(left);
    scroll->setFocusPolicy(Qt::NoFocus); // its fields take the focus, not the frame
    scroll->setWidgetResizable(true);
    m_form = new QWidget(scroll);
    auto *form = new QVBoxLayout(m_form);
    scroll->setWidget(m_form);
    m_leftStack->addWidget(scroll);

    _addFarmerSection(form);
    _addProductSection(form);
    _addFieldSections(form);
    _addRefractionSection(form);
    return left;
}

// The farmer: the search box, its results (Down goes into them, Enter or a
// click picks one) and the chosen farmer with the button that clears the choice.
void NewWeighingForm::_addFarmerSection(QVBoxLayout *form)
{
    form->addWidget(sectionTitle(glossary::client(), m_form));
    auto *searchRow = new QHBoxLayout;
    m_search = new QLineEdit(m_form);
    m_search->setObjectName(QStringLiteral("farmerSearchEdit"));
    m_search->setPlaceholderText(QStringLiteral("Rechercher un client..."));
    m_search->setAccessibleName(QStringLiteral("Rechercher un client..."));
    searchRow->addWidget(m_search);
    m_searching = new LoadingWidget(AppTheme::primary, m_form);
    m_searching->setObjectName(QStringLiteral("farmerSearching"));
    m_searching->setFixedSize(36, 36);
    m_searching->hide();
    searchRow->addWidget(m_searching);
    form->addLayout(searchRow);
    m_results = new QListWidget(m_form);
    m_results->setObjectName(QStringLiteral("farmerResults"));
    m_results->setAccessibleName(QStringLiteral("Clients trouvés"));
    m_results->setMaximumHeight(200);
    // The delegate draws each result from its display text and phone role, set in
    // _showFarmerResults.
    m_results->setItemDelegate(new FarmerResultDelegate(m_results));
    // Down from the search box goes into the results; Enter there picks one.
    m_search->installEventFilter(this);
    m_results->hide();
    form->addWidget(m_results);
    // Shown only when the search returns more than kShownFarmerMatches farmers.
    m_moreResults = new QLabel(QStringLiteral("Seuls les %1 premiers clients trouvés sont affichés : précisez la "
                                              "recherche")
                                   .arg(kShownFarmerMatches),
                               m_form);
    m_moreResults->setObjectName(QStringLiteral("moreFarmerResults"));
    m_moreResults->setTextFormat(Qt::PlainText);
    m_moreResults->setWordWrap(true);
    m_moreResults->hide();
    form->addWidget(m_moreResults);
    m_selectedFarmerRow = new QWidget(m_form);
    auto *selectedLayout = new QHBoxLayout(m_selectedFarmerRow);
    m_selectedFarmerName = dataLabel(QString(), m_selectedFarmerRow);
    m_selectedFarmerName->setObjectName(QStringLiteral("selectedFarmerName"));
    selectedLayout->addWidget(m_selectedFarmerName);
    auto *clearFarmer = new AppIconButton(AppIconKind::Cancel, AppTheme::error, QStringLiteral("Retirer le client"),
                                          QStringLiteral("clearFarmerButton"), m_selectedFarmerRow);
    selectedLayout->addWidget(clearFarmer);
    selectedLayout->addStretch();
    m_selectedFarmerRow->hide();
    form->addWidget(m_selectedFarmerRow);
    // Every edit of the search box starts a new search.
    connect(m_search, &QLineEdit::textChanged, this, &NewWeighingForm::_search);
    const auto chooseResult = [this](QListWidgetItem *item) {
        const int row = m_results->row(item);
        // Rows map by index to m_farmerResults, filled in the same order as the items; an
        // out-of-range row does nothing.
        if (row >= 0 && row < m_farmerResults.size()) {
            // Deferred: the list is emptied by the selection, which must not
            // happen while it is still delivering the click.
            const FarmerEntity farmer = m_farmerResults.at(row);
            QMetaObject::invokeMethod(
                this, [this, farmer] { _selectFarmer(farmer); }, Qt::QueuedConnection);
        }
    };
    connect(m_results, &QListWidget::itemClicked, this, chooseResult);
    connect(m_results, &QListWidget::itemActivated, this, chooseResult);
    connect(clearFarmer, &QToolButton::clicked, this, &NewWeighingForm::_clearFarmer);
}

// The product and the container, each chosen from its list.
void NewWeighingForm::_addProductSection(QVBoxLayout *form)
{
    form->addWidget(sectionTitle(QStringLiteral("Produit"), m_form));
    m_productChoice = new QComboBox(m_form);
    m_productChoice->setObjectName(QStringLiteral("productChoice"));
    m_productChoice->setPlaceholderText(QStringLiteral("Sélectionner un produit"));
    m_productChoice->setAccessibleName(QStringLiteral("Sélectionner un produit"));
    form->addWidget(m_productChoice);
    m_containerChoice = new QComboBox(m_form);
    m_containerChoice->setObjectName(QStringLiteral("containerChoice"));
    m_containerChoice->setPlaceholderText(QStringLiteral("Sélectionner un contenant"));
    m_containerChoice->setAccessibleName(QStringLiteral("Sélectionner un contenant"));
    form->addWidget(m_containerChoice);
}

// The configured fields, in two sections laid out once the fields are read.
void NewWeighingForm::_addFieldSections(QVBoxLayout *form)
{
    m_specificSection = new QWidget(m_form);
    auto *specific = new QVBoxLayout(m_specificSection);
    specific->setContentsMargins(0, 0, 0, 0);
    specific->addWidget(sectionTitle(QStringLiteral("Informations spécifiques"), m_specificSection));
    m_specificGrid = new QGridLayout;
    specific->addLayout(m_specificGrid);
    form->addWidget(m_specificSection);
    m_additionalSection = new QWidget(m_form);
    auto *additional = new QVBoxLayout(m_additionalSection);
    additional->setContentsMargins(0, 0, 0, 0);
    additional->addWidget(sectionTitle(QStringLiteral("Informations complémentaires"), m_additionalSection));
    m_additionalGrid = new QGridLayout;
    additional->addLayout(m_additionalGrid);
    form->addWidget(m_additionalSection);
}

// The refraction, chosen among refractionChoices(), none at first.
void NewWeighingForm::_addRefractionSection(QVBoxLayout *form)
{
    form->addWidget(sectionTitle(QStringLiteral("Réfraction"), m_form));
    m_refractionChoice = new QComboBox(m_form);
    m_refractionChoice->setObjectName(QStringLiteral("refractionChoice"));
    m_refractionChoice->setPlaceholderText(QStringLiteral("Réfraction"));
    m_refractionChoice->setAccessibleName(QStringLiteral("Réfraction"));
    for (double choice : refractionChoices()) {
        m_refractionChoice->addItem(QString::number(choice, 'f', 1) + QStringLiteral(" %"), choice);
    }
    // Index -1 leaves no refraction chosen, which hasUnsavedInput and _submit treat as no choice.
    m_refractionChoice->setCurrentIndex(-1);
    form->addWidget(m_refractionChoice);
    form->addStretch();
}

// The right column: the weight, "Valider" with its busy ring and "Annuler la
// pesée".
WeightCaptureSection *NewWeighingForm::_makeWeightColumn(QWidget *parent)
{
    // The weight panel uses the weight holder from the dependencies and hosts the form's own
    // actions.
    m_weight = new WeightCaptureSection(m_dependencies.weightCubit, glossary::firstWeighing(), parent);
    auto *validateRow = new QHBoxLayout;
    m_validate = new AppValidationButton(
        QStringLiteral("Valider"), [this] { _submit(); }, true, m_weight);
    m_validate->setObjectName(QStringLiteral("validateButton"));
    validateRow->addWidget(m_validate);
    m_saving = new LoadingWidget(AppTheme::primary, m_weight);
    m_saving->setFixedSize(36, 36);
    m_saving->hide();
    validateRow->addWidget(m_saving);
    m_weight->actionsLayout()->addLayout(validateRow);
    m_abandon = new QPushButton(QStringLiteral("Annuler la pesée"), m_weight);
    m_abandon->setObjectName(QStringLiteral("abandonButton"));
    m_abandon->setFlat(true);
    connect(m_abandon, &QPushButton::clicked, this, [this] { m_onAbandon(); });
    m_weight->actionsLayout()->addWidget(m_abandon);
    // Enter in a field validates; the farmer search keeps Enter for its results.
    new EnterSubmits(this, m_validate, {m_search, m_results});
    // The capture panel is rebuilt at each capture or reset: its button
    // takes its place in the Tab order again.
    connect(m_weight, &WeightCaptureSection::capturedWeightChanged, this, &NewWeighingForm::_updateTabOrder,
            Qt::QueuedConnection);
    return m_weight;
}

// The lists of products and containers, the fields and the saving, followed
// and read.
void NewWeighingForm::_followHolders()
{
    // Each success rebuilds both the filtered list and the combo, so combo row i always stands for
    // m_productList[i], which _submit relies on; the previous choice is dropped.
    m_products->listen(this, [this](const GetProductsCubit::State &state) {
        if (const auto *success = std::get_if<GetProductsSuccess>(&state)) {
            // Archived products stay in the catalogue for the history only.
            m_productList.clear();
            for (const auto &product : success->value) {
                if (!product.isArchived) {
                    m_productList << product;
                }
            }
            m_productChoice->clear();
            for (const auto &product : m_productList) {
                m_productChoice->addItem(productEntry(product));
            }
            m_productChoice->setCurrentIndex(-1);
        }
    });
    m_containers->listen(this, [this](const GetWeighingContainersCubit::State &state) {
        if (const auto *success = std::get_if<GetWeighingContainersSuccess>(&state)) {
            // Containers are listed as received, with the same index pairing as products.
            m_containerList = success->value;
            m_containerChoice->clear();
            for (const auto &container : m_containerList) {
                m_containerChoice->addItem(containerEntry(container));
            }
            m_containerChoice->setCurrentIndex(-1);
        }
    });
    m_create->listen(this, [this](const CreateWeighingState &state) { _onCreateState(state); });
    m_fieldsCubit->listen(this, [this](const WeighingFormFieldsState &state) { _onFields(state); });

    // The loads start after every listener is in place, so their first states are not missed.
    m_products->call();
    m_containers->call();
    m_fieldsCubit->loadFields();
}

NewWeighingForm::~NewWeighingForm()
{
    m_products->close();
    m_containers->close();
    m_create->close();
    m_fieldsCubit->close();
}

bool NewWeighingForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses in the search box are handled here; everything else takes the default path.
    if (watched != m_search || event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool pick = key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter;
    // Example: after typing "ko" the generation is 2 while the last answer was for 1, so a quick
    // Down is queued and swallowed until answer 2 arrives.
    if (pick && m_answeredGeneration != m_searchGeneration) {
        // The list on view answers an earlier text: Down and Enter wait for
        // the answer to the text in the box, then act on it.
        m_pendingKeys << key;
        return true;
    }
    // When the shown list answers the current text, Down moves into it on its first row.
    if (m_results->isVisible() && m_results->count() > 0) {
        if (key == Qt::Key_Down) {
            m_results->setFocus(Qt::TabFocusReason);
            m_results->setCurrentRow(0);
            return true;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_results->count() == 1) {
            // A single match: Enter in the search box picks it.
            emit m_results->itemActivated(m_results->item(0));
            return true;
        }
    }
    // Any other key, or Enter with several matches, reaches the search box as usual.
    return QWidget::eventFilter(watched, event);
}

void NewWeighingForm::_replayPendingKeys()
{
    // The queue is emptied before replay, so each key is used once even if a replay returns early.
    const QList<int> keys = std::exchange(m_pendingKeys, {});
    bool inList = false;
    for (const int key : keys) {
        // Replay stops once no result is on view, for example after a pick emptied the list.
        if (!m_results->isVisible() || m_results->count() == 0) {
            return;
        }
        if (key == Qt::Key_Down) {
            m_results->setFocus(Qt::TabFocusReason);
            // The first Down lands on row 0, each later one moves one row down, stopping at the
            // last: Down, Down, Enter over five results picks row 1.
            m_results->setCurrentRow(inList ? std::min(m_results->currentRow() + 1, m_results->count() - 1) : 0);
            inList = true;
        } else if (inList || m_results->count() == 1) {
            // Enter in the list picks the current row; in the search box
            // only a single match.
            emit m_results->itemActivated(inList ? m_results->currentItem() : m_results->item(0));
            return;
        }
    }
}

bool NewWeighingForm::hasUnsavedInput() const
{
    // Any farmer, search text, product, container, refraction, captured weight or edited field
    // input counts as unsaved.
    return m_farmer.has_value() || !m_search->text().isEmpty() || m_productChoice->currentIndex() >= 0 ||
           m_containerChoice->currentIndex() >= 0 || m_refractionChoice->currentIndex() >= 0 ||
           m_weight->capturedWeight().has_value() || m_inputs.anyEdited();
}

void NewWeighingForm::_onFields(const WeighingFormFieldsState &state)
{
    if (const auto *loaded = std::get_if<WeighingFormFieldsLoaded>(&state)) {
        // A Loaded state replaces the fields, makes sure each has an input, and lays them out
        // again.
        m_fields = loaded->fields;
        m_inputs.ensureInputs(m_fields);
        _layOutFields();
    }
    // Waiting means no field has arrived yet; reloads after the first list keep the form on view.
    const bool waiting = m_fields.isEmpty();
    // Only the first load covers the whole screen; an error before any field shows the columns
    // with the left indicator still up.
    if (waiting && std::holds_alternative<WeighingFormFieldsLoading>(state)) {
        m_root->setCurrentIndex(0);
    } else {
        m_root->setCurrentIndex(1);
    }
    m_leftStack->setCurrentIndex(waiting ? 0 : 1);
    if (!waiting) {
        // Once the form shows, focus is passed on with the search box as the target, or none while
        // a farmer is chosen and the box is hidden.
        passFocusOn(this, m_search->isVisible() ? m_search : nullptr);
    }
}

void NewWeighingForm::_layOutFields()
{
    const auto hint = [](const WeighingFormFieldEntity &field) { return field.label; };
    // layOut returns how many fields it placed: non-standard fields fill the specific grid,
    // standard ones the complementary grid, each with its label as hint.
    const int specific = m_inputs.layOut(
        m_specificGrid, m_fields, [](const auto &field) { return field.fieldType != FieldType::standard; }, hint);
    const int additional = m_inputs.layOut(
        m_additionalGrid, m_fields, [](const auto &field) { return field.fieldType == FieldType::standard; }, hint);
    // A section with nothing placed is hidden, title included.
    m_specificSection->setVisible(specific > 0);
    m_additionalSection->setVisible(additional > 0);
    _updateTabOrder();
}

void NewWeighingForm::_updateTabOrder()
{
    // The inputs of the configured fields arrive after the buttons were
    // made: without this, Tab would reach "Valider" and "Annuler la pesée"
    // before them. The order is the visual one: client, product, container,
    // specific then complementary fields (grid order), refraction, then the
    // weight panel and the form's actions.
    QList<QWidget *> order{m_search, m_results, m_productChoice, m_containerChoice};
    // false comes first, so specific fields come before standard ones, as their grids are laid
    // out; only visible fields with an input take part.
    for (const bool standard : {false, true}) {
        for (const auto &field : std::as_const(m_fields)) {
            if (field.isVisible && (field.fieldType == FieldType::standard) == standard) {
                if (QLineEdit *input = m_inputs.input(field)) {
                    order << input;
                }
            }
        }
    }
    order << m_refractionChoice;
    // Every focusable child of the weight panel joins in the order findChildren returns them,
    // except the two action buttons, which go last.
    for (QWidget *child : m_weight->findChildren<QWidget *>()) {
        if (child != m_validate && child != m_abandon && (child->focusPolicy() & Qt::TabFocus)) {
            order << child;
        }
    }
    order << m_validate << m_abandon;
    // Chains the list pairwise, a to b then b to c, so Tab walks it in order.
    for (qsizetype index = 1; index < order.size(); ++index) {
        QWidget::setTabOrder(order.at(index - 1), order.at(index));
    }
}

void NewWeighingForm::_search(const QString &text)
{
    // Each text change takes a new generation; queued keys belonged to an older text and are
    // dropped.
    const quint64 generation = ++m_searchGeneration;
    m_pendingKeys.clear();
    // Under two characters no search runs: the list empties and the generation counts as answered
    // at once, so Down and Enter are not queued.
    if (text.size() < 2) {
        _showFarmerResults({});
        m_answeredGeneration = generation;
        m_searching->hide();
        return;
    }
    m_searching->show();
    // The use case pointer and the text are copied into the worker lambda, which runs after this
    // call returns.
    auto useCase = m_dependencies.searchFarmers;
    // One more than is shown, to tell that there are more; the rows are read
    // and mapped on a worker, so a station with many farmers does not freeze.
    runThenDeliver(
        this, [useCase, text] { return useCase->call(FarmerSearch(text, kShownFarmerMatches + 1)); },
        [this, generation](const Result<QList<FarmerEntity>> &result) {
            if (generation != m_searchGeneration) {
                // An earlier text's answer: the list keeps answering the text
                // in the box (Down and Enter act on what it shows).
                return;
            }
            m_answeredGeneration = generation;
            m_searching->hide();
            // A failed search, or one that answers after a farmer was picked, shows no results.
            _showFarmerResults(result && !m_farmer ? *result : QList<FarmerEntity>{});
            // Keys typed while waiting are replayed only now, against the list for the current
            // text.
            _replayPendingKeys();
        });
}

void NewWeighingForm::_showFarmerResults(const QList<FarmerEntity> &found)
{
    m_results->clear();
    // The extra row fetched to detect more matches is never shown.
    m_farmerResults = found.mid(0, kShownFarmerMatches);
    for (const auto &farmer : std::as_const(m_farmerResults)) {
        auto *item = new QListWidgetItem(farmer.name, m_results);
        // Farmers without a phone get an empty phone role, which the delegate draws as a single
        // line.
        item->setData(FarmerResultDelegate::PhoneRole, farmer.phone.value_or(QString()));
        item->setData(Qt::AccessibleTextRole,
                      farmer.phone ? farmer.name + QStringLiteral(", ") + *farmer.phone : farmer.name);
    }
    // The results and the "more" notice stay hidden while a farmer is chosen.
    m_results->setVisible(m_results->count() > 0 && !m_farmer);
    m_moreResults->setVisible(found.size() > kShownFarmerMatches && !m_farmer);
}

void NewWeighingForm::_selectFarmer(const FarmerEntity &farmer)
{
    m_farmer = farmer;
    _showFarmerResults({});
    {
        // Blocking signals keeps the clear from starting a search; the generation is then bumped
        // by hand, so any answer still in flight is dropped on arrival.
        const QSignalBlocker blocker(m_search);
        m_search->clear();
    }
    m_answeredGeneration = ++m_searchGeneration;
    m_pendingKeys.clear();
    m_searching->hide();
    m_search->hide();
    m_selectedFarmerName->setText(farmer.name);
    m_selectedFarmerRow->show();
    // The search box and the results are gone: the next choice is the product.
    m_productChoice->setFocus(Qt::OtherFocusReason);
}

void NewWeighingForm::_clearFarmer()
{
    m_farmer.reset();
    m_selectedFarmerRow->hide();
    // The search box comes back empty and focused, ready for a new search.
    m_search->clear();
    m_search->show();
    m_search->setFocus();
}

void NewWeighingForm::_submit()
{
    const std::optional<double> weight = m_weight->capturedWeight();
    if (!weight) {
        // A weighing without a first weight would never reach the pending
        // list: the delivery would be lost from sight.
        AppNotice::show(this, QStringLiteral("Capturez le poids avant de valider la pesée"), AppNotice::Kind::Error);
        return;
    }
    NewWeighingChoices choices;
    choices.weight1 = *weight;
    // Only fields that have an input contribute, each with its text as typed.
    for (const auto &field : m_fields) {
        if (const QLineEdit *edit = m_inputs.input(field)) {
            choices.typedFields.append({field, edit->text()});
        }
    }
    if (m_farmer) {
        choices.farmerId = m_farmer->id;
    }
    const int product = m_productChoice->currentIndex();
    // Index -1 means no product; the bound also holds if the list was rebuilt.
    if (product >= 0 && product < m_productList.size()) {
        choices.product = m_productList.at(product);
    }
    const int container = m_containerChoice->currentIndex();
    if (container >= 0 && container < m_containerList.size()) {
        choices.containerName = m_containerList.at(container).name;
    }
    if (m_refractionChoice->currentIndex() >= 0) {
        // The item's data holds the percentage itself: row "5.0 %" gives 5.
        choices.refraction = m_refractionChoice->currentData().toDouble();
    }
    // Without a signed-in user the choice carries no user id.
    if (const auto &user = m_dependencies.authCubit->signedInUser()) {
        choices.signedInUserId = user->id;
    }
    // The outcome comes back through the create holder's states, handled in _onCreateState.
    m_create->createFirstWeighing(newWeighingInput(choices));
}

void NewWeighingForm::_onCreateState(const CreateWeighingState &state)
{
    const bool saving = std::holds_alternative<CreateWeighingLoading>(state);
    // While saving, Valider is disabled and the ring shows, so a second click cannot start another
    // save.
    m_validate->setButtonEnabled(!saving);
    m_saving->setVisible(saving);
    if (const auto *success = std::get_if<CreateWeighingSuccess>(&state)) {
        AppNotice::show(this,
                        QStringLiteral("Pesée ") + success->weighingCode + QStringLiteral(" enregistrée avec succès"),
                        AppNotice::Kind::Success);
        // The success notice names the new weighing's code before the saved callback runs.
        m_onSaved();
    } else if (const auto *failure = std::get_if<CreateWeighingFailure>(&state)) {
        // A failure leaves the form and its inputs as they were, with the failure shown.
        AppNotice::showFailure(this, failure->failure);
    }
}

} // namespace tarvola
