#pragma once

#include "features/parametrages/domain/entities/weighing_form_field_entity.h"

#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QVariantMap>
#include <QWidget>

class QGridLayout;

namespace tarvola {

// The text inputs of the configurable fields of a weighing form, one per
// field (by its stored id; two fields may share a name after an import into
// the installation they came from, and each keeps its own input), created
// when the fields arrive and kept across reloads (their text survives). Lays visible fields out two per row; a last
// single field takes half a row unless it is the section's only one.
class WeighingFieldInputs {
public:
    explicit WeighingFieldInputs(QWidget *owner) : m_owner(owner) {}

    // Creates the inputs that are missing; `initialText` gives a new input's
    // first text.
    void ensureInputs(const QList<WeighingFormFieldEntity> &fields,
                      const std::function<QString(const WeighingFormFieldEntity &)> &initialText = {});
    QLineEdit *input(const WeighingFormFieldEntity &field) const { return m_inputs.value(_key(field)); }
    // True when the user typed in any input since it was created.
    bool anyEdited() const;

    // Fills `grid` with the visible fields for which `include` is true, each
    // with the hint `hint(field)`; returns how many.
    int layOut(QGridLayout *grid, const QList<WeighingFormFieldEntity> &fields,
               const std::function<bool(const WeighingFormFieldEntity &)> &include,
               const std::function<QString(const WeighingFormFieldEntity &)> &hint);

    // `start` with the typed value of each field not of type standard, in
    // list order, visible or not: empty texts are skipped (the earlier value
    // stays), a number field's decimal text becomes a number.
    QVariantMap customValues(const QList<WeighingFormFieldEntity> &fields, QVariantMap start = {}) const;

private:
    static QString _key(const WeighingFormFieldEntity &field);

    QWidget *m_owner;
    QHash<QString, QLineEdit *> m_inputs;
};

// Empties a layout, hiding and detaching the widgets it held (they stay
// owned by their parent).
void clearLayout(QLayout *layout);

} // namespace tarvola
