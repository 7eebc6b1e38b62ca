#pragma once

#include <QLineEdit>
#include <QWidget>

#include <functional>

class QLabel;

namespace tarvola {

// A labelled single-line text field (44 px high) with an error line below.
// It has no validation of its own: a form may attach a rule with
// setValidationRule() and run validate() when it is submitted. The field's
// accessible name is its label. Disabled: greyed, not editable, forbidden
// cursor; the text is kept.
class AppTextInput : public QWidget {
    Q_OBJECT
public:
    // Returns the error message for a text, or an empty string when valid.
    using ValidationRule = std::function<QString(const QString &)>;

    AppTextInput(const QString &label, int width = 0, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QString text() const { return m_edit->text(); }
    void setText(const QString &text) { m_edit->setText(text); }
    QString label() const { return m_label; }

    void setFieldEnabled(bool enabled);
    void setValidationRule(ValidationRule rule) { m_rule = std::move(rule); }

    // Runs the rule (if any), shows or clears the message; true when valid.
    bool validate();
    void setErrorText(const QString &message);
    QString errorText() const;

private:
    QString m_label;
    QLineEdit *m_edit;
    QLabel *m_error;
    ValidationRule m_rule;
};

} // namespace tarvola
