/*
 * Helpers that keep stored text from being read as markup in labels and tooltips.
 */
#include "core/common/widgets/data_label.h"

namespace tarvola {

QLabel *dataLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QString plainToolTip(const QString &text)
{
    if (text.isEmpty()) {
        return {};
    }
    // white-space:pre keeps the text's spaces and line breaks, and escaping shows "<b>" literally.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString textOrDash(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty() ? *text : QStringLiteral("-");
}

} // namespace tarvola
