#pragma once

#include <QDialog>

#include <functional>

namespace tarvola {

class AppTextInput;

// Changes one field's label. "Enregistrer" hands over the text as typed (not
// trimmed: an empty label is refused by storage and shown as an error) and
// closes.
class EditLabelDialog : public QDialog {
    Q_OBJECT
public:
    EditLabelDialog(const QString &currentLabel, std::function<void(const QString &)> onSave,
                    QWidget *parent = nullptr);

private:
    std::function<void(const QString &)> m_onSave;
    AppTextInput *m_labelInput;
};

} // namespace tarvola
