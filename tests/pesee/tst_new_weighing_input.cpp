/*
 * Checks newWeighingInput, which turns the NewWeighingChoices gathered by the new weighing form
 * into the FirstWeighingInput that is stored. One case fills every choice and checks the results.
 * Standard fields land in their own optional columns, text and number fields gather into the
 * custom map, and the chosen farmer, product, container, refraction and user reach their ids and
 * values. The other case fills only the weight and checks that every optional stays unset.
 */
#include "features/pesee/presentation/state/new_weighing_input.h"

#include <QTest>

using namespace tarvola;

namespace {

// Builds a form field whose label repeats its name, so only the name and type can steer the
// mapping under test.
WeighingFormFieldEntity field(const char *name, FieldType type)
{
    WeighingFormFieldEntity entity;
    entity.fieldName = QString::fromLatin1(name);
    entity.label = entity.fieldName;
    entity.fieldType = type;
    return entity;
}

// The product the full case chooses: its id 3 and unit price 1500.0 are expected back as productId
// and productPrice.
ProductEntity cacao()
{
    ProductEntity product;
    product.id = 3;
    product.name = QStringLiteral("Cacao");
    product.unitPrice = 1500.0;
    return product;
}

} // namespace

// The new weighing's input as the form's choices make it, without the form.
class NewWeighingInputTest : public QObject {
    Q_OBJECT

private slots:
    void everyChoiceReachesItsColumn()
    {
        NewWeighingChoices choices;
        choices.weight1 = 1250.5;
        // Blank values, such as those for transporter and remark, must leave their column or
        // custom key unset rather than store an empty string.
        choices.typedFields = {
            {field("origin", FieldType::standard), QStringLiteral("Daloa")},
            {field("transporter", FieldType::standard), QString()},
            // Shown, but the container column takes the chosen container.
            {field("container", FieldType::standard), QStringLiteral("typed")},
            {field("license_plate", FieldType::standard), QStringLiteral("AB 1234 CI")},
            {field("lot", FieldType::text), QStringLiteral("L-12")},
            {field("humidity", FieldType::number), QStringLiteral("7.5")},
            {field("grade", FieldType::number), QStringLiteral("7,5")},
            {field("remark", FieldType::text), QString()},
        };
        choices.farmerId = 7;
        choices.product = cacao();
        choices.containerName = QStringLiteral("Sac de jute");
        choices.refraction = 2;
        choices.signedInUserId = 1;

        const FirstWeighingInput input = newWeighingInput(choices);
        QCOMPARE(input.weight1, 1250.5);
        QCOMPARE(input.origin, std::optional<QString>(QStringLiteral("Daloa")));
        QCOMPARE(input.transporter, std::nullopt);
        QCOMPARE(input.licensePlate, std::optional<QString>(QStringLiteral("AB 1234 CI")));
        // No typed field is named representative, so that column stays unset even though every
        // other choice is filled.
        QCOMPARE(input.representative, std::nullopt);
        QCOMPARE(input.container, std::optional<QString>(QStringLiteral("Sac de jute")));
        // Number fields are converted when they parse, so humidity's "7.5" is expected as the
        // double 7.5. Grade's "7,5" uses a comma and stays the typed string. Lot is a text field
        // and stays text.
        const QVariantMap custom{{QStringLiteral("lot"), QStringLiteral("L-12")},
                                 {QStringLiteral("humidity"), 7.5},
                                 {QStringLiteral("grade"), QStringLiteral("7,5")}};
        QCOMPARE(input.customFields, std::optional<QVariantMap>(custom));
        // Checks the stored type as well as the value, so humidity must hold a double and not a
        // string that merely reads the same.
        QCOMPARE(input.customFields->value(QStringLiteral("humidity")).typeId(), QMetaType::Double);
        QCOMPARE(input.farmerId, std::optional<qint64>(7));
        QCOMPARE(input.productId, std::optional<qint64>(3));
        QCOMPARE(input.productPrice, std::optional<double>(1500.0));
        QCOMPARE(input.refraction, std::optional<double>(2));
        QCOMPARE(input.userId, std::optional<qint64>(1));
    }

    void nothingChosenLeavesOnlyTheWeight()
    {
        NewWeighingChoices choices;
        choices.weight1 = 80;
        choices.typedFields = {{field("origin", FieldType::standard), QString()},
                               {field("lot", FieldType::text), QString()}};
        // Only the weight is set; origin and lot are typed but empty, so neither a standard column
        // nor the custom map receives anything.
        const FirstWeighingInput input = newWeighingInput(choices);
        QCOMPARE(input.weight1, 80.0);
        // No custom value at all: no custom fields, not an empty map.
        QCOMPARE(input.customFields, std::nullopt);
        QCOMPARE(input.origin, std::nullopt);
        QCOMPARE(input.container, std::nullopt);
        QCOMPARE(input.farmerId, std::nullopt);
        QCOMPARE(input.productId, std::nullopt);
        QCOMPARE(input.productPrice, std::nullopt);
        QCOMPARE(input.refraction, std::nullopt);
        QCOMPARE(input.userId, std::nullopt);
    }
};

QTEST_MAIN(NewWeighingInputTest)
#include "tst_new_weighing_input.moc"
