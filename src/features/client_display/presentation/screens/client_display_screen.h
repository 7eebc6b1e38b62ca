#pragma once

#include <QJsonObject>
#include <QWidget>

#include <optional>

class QLabel;

namespace tarvola {

// What the customer sees: the live weight in very large digits, the scale's
// connection badge and the company name. Holds nothing but what it is sent;
// it has no control of its own.
class ClientDisplayScreen : public QWidget {
    Q_OBJECT
public:
    explicit ClientDisplayScreen(const QJsonObject &arguments, QWidget *parent = nullptr);

    // The handler of method calls from the main window. "updateWeight" takes
    // a JSON object text (weight, unit, connected); any other method changes
    // nothing. Always answers with an empty text.
    QString handleMethodCall(const QString &method, const QString &argument);

    // Weight text as shown: three decimals, zero-padded to seven characters
    // after the sign ("012.500", "-01.500"); "000.000" for a text that is not
    // a finite number.
    static QString formatWeight(const QString &text);

    const QString &weightText() const { return m_weightText; }
    const QString &unit() const { return m_unit; }
    bool isConnected() const { return m_connected; }
    const std::optional<QString> &companyName() const { return m_companyName; }
    // The state as a JSON object (weightText, unit, connected, companyName).
    QJsonObject stateSnapshot() const;

signals:
    void displayStateChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _render();
    void _applySizes();

    QString m_weightText = QStringLiteral("000.000");
    QString m_unit = QStringLiteral("kg");
    bool m_connected = false;
    std::optional<QString> m_companyName;

    QLabel *m_companyLabel = nullptr;
    QLabel *m_statusLabel = nullptr;
    QLabel *m_weightLabel = nullptr;
    QLabel *m_unitLabel = nullptr;
    QLabel *m_captionLabel = nullptr;
};

} // namespace tarvola
