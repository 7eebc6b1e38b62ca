#pragma once

class QIcon;
class QLabel;
class QWidget;

namespace tarvola {

// What a list shows in place of its rows (nothing yet, a failure): a 48 px
// icon over `message` (centred, wrapped) and an optional `button` below,
// all in the middle of the returned widget, which takes `message` and
// `button` as its children.
QWidget *centredMessage(const QIcon &icon, QLabel *message, QWidget *button, QWidget *parent);

} // namespace tarvola
