/*
 * Stores the first weighing of a record. createFirstWeighing publishes Loading, then on a
 * background task generates a weighing code. It builds the record with firstWeighingRecord from
 * the input, that code and the clock's time, and passes it to the create use case. The result is
 * folded into Success or Failure.
 */
#include "features/weighings/presentation/state/create_weighing_cubit.h"

namespace tarvola {

// The collaborators are moved in once and then shared with every background run.
CreateWeighingCubit::CreateWeighingCubit(std::shared_ptr<CreateWeighingUseCase> createWeighing,
                                         std::shared_ptr<GenerateWeighingCodeUseCase> generateCode,
                                         std::shared_ptr<const Clock> clock, QObject *parent)
    : Cubit(CreateWeighingInitial{}, StateEquality::ByValue, parent), m_createWeighing(std::move(createWeighing)),
      m_generateCode(std::move(generateCode)), m_clock(std::move(clock))
{
}

// A pure mapping: it reads only its arguments, so it can be checked without a database or a clock.
WeighingEntity CreateWeighingCubit::firstWeighingRecord(const FirstWeighingInput &input, const QString &code,
                                                        const QDateTime &now)
{
    WeighingEntity record;
    record.weighingCode = code;
    // The first date is the `now` given by the caller, not read here.
    record.weighingDate1 = now;
    record.weight1 = input.weight1;
    record.refraction = input.refraction;
    // Every first weighing is stored as an incoming movement, whatever the input holds.
    record.movement = QString::fromLatin1(kIncomingMovement);
    record.origin = input.origin;
    record.representative = input.representative;
    record.transporter = input.transporter;
    record.container = input.container;
    record.licensePlate = input.licensePlate;
    record.documentReference = input.documentReference;
    record.farmerId = input.farmerId;
    record.userId = input.userId;
    record.productId = input.productId;
    record.productPrice = input.productPrice;
    // A new record always starts in progress and with sync status "pending".
    record.status = WeighingStatus::inProgress;
    record.customFields = input.customFields;
    record.syncStatus = QStringLiteral("pending");
    return record;
}

void CreateWeighingCubit::createFirstWeighing(const FirstWeighingInput &input)
{
    publish(CreateWeighingLoading{});
    // The shared pointers and the input are captured by copy, so the background lambda keeps them
    // alive without touching the cubit's members.
    auto create = m_createWeighing;
    auto generate = m_generateCode;
    auto clock = m_clock;
    runInBackground(
        [create, generate, clock, input]() -> Result<CreatedWeighing> {
            const Result<QString> code = generate->call();
            // If code generation fails, its failure is returned as is, and nothing is created.
            if (!code) {
                return std::unexpected(code.error());
            }
            // The clock is read on the background thread, just before the record is built.
            return create->call(firstWeighingRecord(input, *code, clock->now()));
        },
        [this](const Result<CreatedWeighing> &result) {
            fold(
                result, [this](const Failure &failure) { publish(CreateWeighingFailure{failure}); },
                [this](const CreatedWeighing &created) {
                    // The code published is the one the create use case returns, not the one
                    // generated above.
                    publish(CreateWeighingSuccess{created.id, created.weighingCode});
                });
        });
}

} // namespace tarvola
