#pragma once

#include <QCheckBox>
#include <QIcon>
#include <QPushButton>
#include <QToolButton>

#include <functional>

namespace tarvola {

// Icons drawn in code, tinted with a theme colour (no image files needed).
enum class AppIconKind { Check, Cancel, Add, Edit, Delete, Refresh, Logout, Search, Save, Open, Test, Print };
QIcon appIcon(AppIconKind kind, const QColor &color);

// An icon-only button (edit, delete, import, close...): flat until hovered,
// pointing-hand cursor, and named by its tooltip, so that screen readers and
// tests know it by the same words the user sees on hover.
class AppIconButton : public QToolButton {
    Q_OBJECT
public:
    AppIconButton(const QIcon &icon, const QString &tooltip, const QString &objectName, QWidget *parent = nullptr);
    AppIconButton(AppIconKind kind, const QColor &color, const QString &tooltip, const QString &objectName,
                  QWidget *parent = nullptr)
        : AppIconButton(appIcon(kind, color), tooltip, objectName, parent)
    {
    }
};

// An on/off switch: a rounded track with a knob that slides to the right
// (green) when on. A check box underneath, so keyboard (Space), screen
// readers (checked state, accessible name) and tests treat it as one; give it
// an accessible name that says what it switches.
class AppSwitch : public QCheckBox {
    Q_OBJECT
public:
    explicit AppSwitch(QWidget *parent = nullptr);
    AppSwitch(const QString &label, QWidget *parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;
};

// A light button: the icon in dark green, then the label. Runs its action on
// every click.
class AppPrimaryButton : public QPushButton {
    Q_OBJECT
public:
    AppPrimaryButton(const QString &label, const QIcon &icon, std::function<void()> action = {},
                     QWidget *parent = nullptr);
};

// The dark-green confirmation button with a check mark. Disabled: inactive,
// grey icon and label, forbidden cursor. Forms disable it while a submission
// runs so that it cannot be pressed twice.
class AppValidationButton : public QPushButton {
    Q_OBJECT
public:
    AppValidationButton(const QString &label, std::function<void()> action = {}, bool enabled = true,
                        QWidget *parent = nullptr);
    void setButtonEnabled(bool enabled);

protected:
    void changeEvent(QEvent *event) override;

private:
    void _updateLook();
};

// A light button with a red cancel icon and the text "Annuler" in red.
class AppCancelButton : public QPushButton {
    Q_OBJECT
public:
    explicit AppCancelButton(std::function<void()> action = {}, const QString &label = QStringLiteral("Annuler"),
                             QWidget *parent = nullptr);
};

} // namespace tarvola
