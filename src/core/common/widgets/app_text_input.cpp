/*
 * Builds a column holding the caption, the line edit and a hidden error line. Once the form sets a
 * rule, validate() fills that error line or clears it.
 */
#include "core/common/widgets/app_text_input.h"

#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace tarvola {

AppTextInput::AppTextInput(const QString &label, int width, QWidget *parent)
    : QWidget(parent), m_label(label), m_edit(new QLineEdit(this)), m_error(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto *caption = new QLabel(label, this);
    caption->setProperty("role", QStringLiteral("fieldLabel"));
    // As buddy, a shortcut key in the caption moves focus to the edit.
    caption->setBuddy(m_edit);
    layout->addWidget(caption);

    m_edit->setAccessibleName(label);
    m_edit->setPlaceholderText(label);
    m_edit->setFixedHeight(44);
    layout->addWidget(m_edit);

    m_error->setProperty("role", QStringLiteral("fieldError"));
    m_error->setObjectName(QStringLiteral("fieldError"));
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);

    if (width > 0) {
        setFixedWidth(width);
    }
    // Focusing the composite widget, or tabbing to it, lands in the edit.
    setFocusProxy(m_edit);
}

void AppTextInput::setFieldEnabled(bool enabled)
{
    m_edit->setReadOnly(!enabled);
    m_edit->setEnabled(enabled);
    m_edit->setCursor(enabled ? Qt::IBeamCursor : Qt::ForbiddenCursor);
    setCursor(enabled ? Qt::ArrowCursor : Qt::ForbiddenCursor);
}

bool AppTextInput::validate()
{
    // No rule means an empty message, so a field without one always validates.
    const QString message = m_rule ? m_rule(m_edit->text()) : QString();
    setErrorText(message);
    return message.isEmpty();
}

void AppTextInput::setErrorText(const QString &message)
{
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
    // The stylesheet reads the "error" property only when the widget is polished, so the style is
    // re-applied for the new look to take effect.
    m_edit->setProperty("error", !message.isEmpty());
    m_edit->style()->unpolish(m_edit);
    m_edit->style()->polish(m_edit);
}

QString AppTextInput::errorText() const
{
    // isHidden, not isVisible: the message reads back even while the field's window is not on
    // screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

} // namespace tarvola
