#pragma once

#include "core/utils/cubit.h"
#include "features/weighings/domain/usecases/weighing_use_cases.h"

#include <variant>

namespace tarvola {

struct CreateWeighingInitial {
    bool operator==(const CreateWeighingInitial &) const = default;
};
struct CreateWeighingLoading {
    bool operator==(const CreateWeighingLoading &) const = default;
};
struct CreateWeighingSuccess {
    qint64 id = 0;
    QString weighingCode;
    bool operator==(const CreateWeighingSuccess &) const = default;
};
struct CreateWeighingFailure {
    Failure failure;
    bool operator==(const CreateWeighingFailure &) const = default;
};
using CreateWeighingState =
    std::variant<CreateWeighingInitial, CreateWeighingLoading, CreateWeighingSuccess, CreateWeighingFailure>;

// The inputs of a first weighing, by name.
struct FirstWeighingInput {
    std::optional<QString> container{};
    std::optional<QVariantMap> customFields{};
    std::optional<QString> documentReference{};
    std::optional<qint64> farmerId{};
    std::optional<QString> licensePlate{};
    std::optional<QString> origin{};
    std::optional<qint64> productId{};
    std::optional<double> productPrice{};
    std::optional<double> refraction{};
    std::optional<QString> representative{};
    std::optional<QString> transporter{};
    double weight1 = 0;
    std::optional<qint64> userId{};
};

// Stores a first weighing: Loading, then Success with the id and the code
// stored, or Failure. UI thread; the database work runs on the worker pool.
class CreateWeighingCubit : public Cubit<CreateWeighingState> {
    Q_OBJECT
public:
    CreateWeighingCubit(std::shared_ptr<CreateWeighingUseCase> createWeighing,
                        std::shared_ptr<GenerateWeighingCodeUseCase> generateCode, std::shared_ptr<const Clock> clock,
                        QObject *parent = nullptr);

    void createFirstWeighing(const FirstWeighingInput &input);

    // The record stored for `input` under `code` at `now`.
    static WeighingEntity firstWeighingRecord(const FirstWeighingInput &input, const QString &code,
                                              const QDateTime &now);

private:
    std::shared_ptr<CreateWeighingUseCase> m_createWeighing;
    std::shared_ptr<GenerateWeighingCodeUseCase> m_generateCode;
    std::shared_ptr<const Clock> m_clock;
};

} // namespace tarvola
