#pragma once

#include "features/weight/domain/entities/weight_data.h"

#include <QJsonObject>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>

class QLabel;

namespace tarvola {

// What the customer sees: the live weight in very large digits, the scale's
// connection badge, the reading's condition and the company name. Holds
// nothing but what it is sent; it has no control of its own.
//
// The window keeps the size it is given (the user may resize it): no text
// can widen it. A company name that does not fit is shortened with an
// ellipsis, and the weight's digits are sized to fit the window. A weight
// that no call has confirmed for `freshness` is greyed with "Pas de lecture
// récente": the customer never takes an old figure for the current one.
class ClientDisplayScreen : public QWidget {
    Q_OBJECT
public:
    explicit ClientDisplayScreen(const QJsonObject &arguments, QWidget *parent = nullptr,
                                 std::chrono::milliseconds freshness = kReadingFreshness);

    // The handler of method calls from the main window. "updateWeight" takes
    // a JSON object text (weight, unit, connected, and optionally stable);
    // any other method changes nothing. Always answers with an empty text.
    QString handleMethodCall(const QString &method, const QString &argument);

    // Weight text as shown: three decimals, zero-padded to seven characters
    // after the sign ("012.500", "-01.500"); "000.000" for a text that is not
    // a finite number, or whose number has more than kMaxWeightDigits digits
    // before the point (no scale weighs that much; it could not be shown).
    static QString formatWeight(const QString &text);

    const QString &weightText() const { return m_weightText; }
    const QString &unit() const { return m_unit; }
    bool isConnected() const { return m_connected; }
    bool isStale() const { return m_stale; }
    // "Stable", "Instable", "Pas de lecture récente", or empty.
    QString conditionText() const;
    const std::optional<QString> &companyName() const { return m_companyName; }
    // The state as a JSON object (weightText, unit, connected, stable,
    // stale, condition, companyName).
    QJsonObject stateSnapshot() const;

signals:
    void displayStateChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _render();
    void _applySizes();
    void _onStale();

    QString m_weightText = QStringLiteral("000.000");
    QString m_unit = QStringLiteral("kg");
    bool m_connected = false;
    std::optional<bool> m_stable; // absent until a reading says
    bool m_stale = false;
    std::optional<QString> m_companyName;
    QTimer m_staleTimer;

    QLabel *m_companyLabel = nullptr;
    QLabel *m_statusLabel = nullptr;
    QLabel *m_weightLabel = nullptr;
    QLabel *m_unitLabel = nullptr;
    QLabel *m_conditionLabel = nullptr;
    QLabel *m_captionLabel = nullptr;
};

} // namespace tarvola
