/*
 * Implements an optional-day field made of a QDateEdit, a clear-or-calendar button and a popup
 * QCalendarWidget. The chosen day lives in m_chosen. The editor shows either that day or m_none,
 * its minimum, which the special value text renders as "-". Typed input reaches _commit through
 * _takeEditorDate, while the calendar, the button and arrow keys go through _choose. _commit
 * refreshes the button and tells the listener only when the value really changed. m_quiet is
 * raised around each programmatic setDate on the editor so that its dateChanged signal is not
 * taken for a user edit.
 */
#include "features/statistics/presentation/widgets/weighings_list_date_field.h"

#include "core/common/widgets/app_buttons.h"
#include "core/common/widgets/app_theme.h"
#include "features/statistics/presentation/widgets/weighings_list_icons.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvola {

WeighingsListDateField::WeighingsListDateField(const QString &label, const QString &objectName, QDate today,
                                               QWidget *parent)
    : QWidget(parent), m_today(today), m_none(QDate(2019, 12, 31)), m_label(label)
{
    setObjectName(objectName);
    // One French locale serves both the editor and the calendar, so typed and picked dates agree
    // on day and month names and order.
    const QLocale french(QLocale::French, QLocale::France);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *caption = new QLabel(label, this);
    caption->setProperty("role", QStringLiteral("fieldLabel"));
    layout->addWidget(caption);

    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    m_editor = new QDateEdit(this);
    m_editor->setObjectName(objectName + QStringLiteral("Editor"));
    m_editor->setAccessibleName(label);
    caption->setBuddy(m_editor);
    m_editor->setLocale(french);
    m_editor->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The day before the first allowed one stands for "no day chosen".
    m_editor->setDateRange(m_none, today.addDays(365));
    m_editor->setSpecialValueText(QStringLiteral("-"));
    m_editor->setKeyboardTracking(false);
    // With no spin buttons, stepping is done only by keys, and the arrow keys on "-" are handled
    // in eventFilter.
    m_editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_editor->setMinimumWidth(120);
    // The field starts empty: the editor shows the sentinel, and m_chosen is nullopt.
    m_editor->setDate(m_none);
    m_editor->installEventFilter(this);
    row->addWidget(m_editor);

    // The button is created without an icon; _showState at the end of the constructor gives it its
    // icon and tooltip.
    m_button = new AppIconButton(QIcon(), QString(), objectName + QStringLiteral("Button"), this);
    connect(m_button, &QToolButton::clicked, this, &WeighingsListDateField::_buttonPressed);
    row->addWidget(m_button);
    layout->addLayout(row);

    // As a Qt::Popup, the window closes on a click outside it without emitting any calendar
    // signal, so such a click chooses nothing.
    m_popup = new QWidget(this, Qt::Popup);
    m_popup->setObjectName(objectName + QStringLiteral("Popup"));
    auto *popupLayout = new QVBoxLayout(m_popup);
    popupLayout->setContentsMargins(2, 2, 2, 2);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setObjectName(objectName + QStringLiteral("Calendar"));
    m_calendar->setAccessibleName(label);
    m_calendar->setLocale(french);
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The calendar starts one day after m_none, so the sentinel can never be picked as a real day.
    m_calendar->setDateRange(m_none.addDays(1), today.addDays(365));
    m_calendar->installEventFilter(this);
    popupLayout->addWidget(m_calendar);
    // The popup is hidden and focus is returned to the editor before committing, so the listener
    // runs with the popup already closed.
    const auto chooseFromCalendar = [this](QDate date) {
        m_popup->hide();
        m_editor->setFocus();
        _choose(date);
    };
    // clicked covers mouse choices, and activated covers Enter or a double click.
    connect(m_calendar, &QCalendarWidget::clicked, this, chooseFromCalendar);
    connect(m_calendar, &QCalendarWidget::activated, this, chooseFromCalendar);

    // Typed dates arrive once they read as a whole date, on Enter, or when
    // the editor loses focus (keyboard tracking is off: never mid-number).
    connect(m_editor, &QDateEdit::editingFinished, this, &WeighingsListDateField::_takeEditorDate);
    // editingFinished and dateChanged can both fire for the same date. _commit's comparison keeps
    // the listener from being told twice.
    connect(m_editor, &QDateEdit::dateChanged, this, &WeighingsListDateField::_takeEditorDate);
    _showState();
}

QWidget *WeighingsListDateField::button() const
{
    return m_button;
}

// m_chosen is set directly and the editor is updated under m_quiet, so neither path reaches
// _commit and the listener is not called.
void WeighingsListDateField::setDate(std::optional<QDate> date)
{
    m_chosen = date;
    m_quiet = true;
    m_editor->setDate(date ? *date : m_none);
    m_quiet = false;
    _showState();
}

void WeighingsListDateField::_takeEditorDate()
{
    if (m_quiet) {
        return;
    }
    // The editor already shows the date: only take it (setting it back
    // while the user types would move the cursor out of the section).
    const QDate shown = m_editor->date();
    // Reading the sentinel back means the user emptied the field, which becomes nullopt.
    _commit(shown == m_none ? std::nullopt : std::optional<QDate>(shown));
}

// The editor is updated quietly and _commit is called once, rather than a second time through
// dateChanged.
void WeighingsListDateField::_choose(std::optional<QDate> date)
{
    m_quiet = true;
    m_editor->setDate(date ? *date : m_none);
    m_quiet = false;
    _commit(date);
}

void WeighingsListDateField::_commit(std::optional<QDate> date)
{
    // Optionals compare by presence and then by value, so clearing an already empty field, or
    // choosing the day already chosen, notifies no one.
    const bool changed = date != m_chosen;
    m_chosen = date;
    _showState();
    if (changed && m_listener) {
        m_listener(m_chosen);
    }
}

void WeighingsListDateField::_showState()
{
    const bool chosen = m_chosen.has_value();
    // The "empty" style property lets the stylesheet grey the "-".
    AppTheme::setStyleProperty(m_editor, "empty", !chosen);
    const QString tooltip = chosen ? QStringLiteral("Effacer la date « %1 »").arg(m_label)
                                   : QStringLiteral("Choisir la date « %1 »").arg(m_label);
    m_button->setIcon(chosen ? appIcon(AppIconKind::Cancel, AppTheme::error)
                             : weighingsListIcon(WeighingsListIconKind::Calendar, AppTheme::primary));
    m_button->setToolTip(tooltip);
    m_button->setAccessibleName(tooltip);
}

void WeighingsListDateField::_buttonPressed()
{
    if (m_chosen) {
        _choose(std::nullopt);
    } else {
        openCalendar();
    }
}

// Walks the focus chain backwards from widget and stops at the first widget that takes Tab focus,
// is visible and enabled, is not inside the editor and has no focus proxy. If the walk returns to
// widget or reaches null, focus stays where it is.
void WeighingsListDateField::_focusBefore(QWidget *widget)
{
    for (QWidget *previous = widget->previousInFocusChain(); previous && previous != widget;
         previous = previous->previousInFocusChain()) {
        if ((previous->focusPolicy() & Qt::TabFocus) && previous->isVisible() && previous->isEnabled() &&
            !m_editor->isAncestorOf(previous) && previous->focusProxy() == nullptr) {
            previous->setFocus(Qt::BacktabFocusReason);
            return;
        }
    }
}

void WeighingsListDateField::openCalendar()
{
    // Opens on the chosen day, or on today when none is chosen.
    m_calendar->setSelectedDate(m_chosen.value_or(m_today));
    m_popup->adjustSize();
    // Places the popup just under the editor's bottom-left corner, in global coordinates because
    // the popup is a top-level window.
    m_popup->move(m_editor->mapToGlobal(QPoint(0, m_editor->height())));
    m_popup->show();
    m_calendar->setFocus();
}

bool WeighingsListDateField::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are handled. Every other event passes through untouched.
    if (event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    const auto *key = static_cast<QKeyEvent *>(event);
    // Escape in the calendar closes the popup and returns focus to the editor without choosing
    // anything.
    if (watched == m_calendar && key->key() == Qt::Key_Escape) {
        m_popup->hide();
        m_editor->setFocus();
        return true;
    }
    if (watched != m_editor) {
        return QWidget::eventFilter(watched, event);
    }
    const bool upOrDown = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
    // F4, Alt+Up or Alt+Down open the calendar whatever the editor shows.
    if (key->key() == Qt::Key_F4 || (upOrDown && key->modifiers().testFlag(Qt::AltModifier))) {
        openCalendar();
        return true;
    }
    if (m_editor->date() == m_none) {
        // On "-" the editor has no sections and would keep Tab for itself
        // for ever: Tab and Shift+Tab leave it, as from any other field.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
            m_button->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ShiftModifier)) {
            _focusBefore(m_editor);
            return true;
        }
        if (upOrDown) {
            // Stepping from "-" starts at today, not at the placeholder.
            _choose(m_today);
            return true;
        }
        // The editor is quietly set to today with its day section selected. The event is then
        // passed on, so the editor receives the digit and overwrites today's day with it.
        if (!key->text().isEmpty() && key->text().at(0).isDigit()) {
            // Typing into "-" edits today's date, from its day.
            m_quiet = true;
            m_editor->setDate(m_today);
            m_quiet = false;
            m_editor->setSelectedSection(QDateTimeEdit::DaySection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tarvola
