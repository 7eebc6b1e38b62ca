/*
 * Builds a placeholder page: a vertical layout with a stretch above and below, which share the
 * spare height equally and so keep the icon, the message and the optional button together in the
 * middle; a null button adds nothing.
 */
#include "core/common/widgets/centred_message.h"

#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvola {

QWidget *centredMessage(const QIcon &icon, QLabel *message, QWidget *button, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->addStretch();
    auto *picture = new QLabel(box);
    picture->setPixmap(icon.pixmap(48, 48));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    message->setParent(box);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    layout->addWidget(message);
    if (button) {
        button->setParent(box);
        layout->addWidget(button, 0, Qt::AlignCenter);
    }
    layout->addStretch();
    return box;
}

} // namespace tarvola
