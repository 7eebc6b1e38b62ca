#pragma once

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class QCalendarWidget;
class QDateEdit;

namespace tarvola {

class AppIconButton;

// One optional day of the period filter, under its label ("Du", "Au"): a
// date editor showing "-" (greyed) while no day is chosen, and a button
// that opens a French calendar while no day is chosen and clears the day
// once one is. The calendar (also Alt+Down or F4 in the editor) opens on
// the chosen day or on today; Enter or a click chooses, Escape or a click
// elsewhere changes nothing. Days run from 1 January 2020 to 365 days after
// today. A typed date takes effect once it reads as a whole date, on Enter
// or when the editor loses focus; typing into "-" starts from today's date.
class WeighingsListDateField : public QWidget {
    Q_OBJECT
public:
    WeighingsListDateField(const QString &label, const QString &objectName, QDate today, QWidget *parent = nullptr);

    // The chosen day (what the filter uses).
    std::optional<QDate> date() const { return m_chosen; }
    // Shows `date` without telling the listener.
    void setDate(std::optional<QDate> date);
    // Told of every change made by the user.
    void onChanged(std::function<void(std::optional<QDate>)> listener) { m_listener = std::move(listener); }

    QDateEdit *editor() const { return m_editor; }
    // The calendar / clear button beside the editor.
    QWidget *button() const;
    QCalendarWidget *calendar() const { return m_calendar; }
    void openCalendar();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _showState();
    void _takeEditorDate();
    void _choose(std::optional<QDate> date);
    void _commit(std::optional<QDate> date);
    void _buttonPressed();
    void _focusBefore(QWidget *widget);

    QDate m_today;
    QDate m_none; // the editor's minimum, shown as "-": no day chosen
    std::optional<QDate> m_chosen;
    QDateEdit *m_editor;
    AppIconButton *m_button;
    QWidget *m_popup;
    QCalendarWidget *m_calendar;
    QString m_label;
    std::function<void(std::optional<QDate>)> m_listener;
    bool m_quiet = false;
};

} // namespace tarvola
