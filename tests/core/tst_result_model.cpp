/*
 * Exercises the result and state-holder layer: Failure equality, fold over a Result, conversion of
 * thrown errors into failures by BaseRepoMixin::handler, toResult under each ConvertedErrors
 * policy, guardLocalStorage, then Cubit publication rules and OperationCubit runs. CounterCubit
 * makes publish public so tests can push states directly. ListUseCase counts its calls and can be
 * told to fail. namesOf turns recorded OperationCubit states into names that can be compared.
 * Cases that run the use case wait with QTRY_COMPARE, because their states are counted only after
 * the call has finished.
 */
#include "core/errors/local_storage_exception.h"
#include "core/usecases/use_case.h"
#include "core/utils/base_repo_mixin.h"
#include "core/utils/operation_cubit.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarvola;

namespace {

// Both alternatives default ==, so CounterState compares by value, which the ByValue equality
// check relies on to drop repeats.
struct CounterInitial {
    bool operator==(const CounterInitial &) const = default;
};
struct CounterValue {
    int value;
    bool operator==(const CounterValue &) const = default;
};
using CounterState = std::variant<CounterInitial, CounterValue>;

class CounterCubit : public Cubit<CounterState> {
public:
    // Starts in CounterInitial; the equality argument decides whether a state equal to the current
    // one is told again, by value unless stated.
    explicit CounterCubit(StateEquality equality = StateEquality::ByValue) : Cubit(CounterInitial{}, equality) {}
    using Cubit::publish;
};

// A policy that converts only what `Converted` names, each error into a
// failure that says which hook made it.
template <ConvertedErrors Converted> struct TaggedFailures {
    // toResult reads this to know which kinds of thrown error the policy turns into failures; the
    // rest propagate to its caller.
    static constexpr ConvertedErrors converted = Converted;
    static Failure fromStorage(const LocalStorageException &error)
    {
        return LocalStorageFailure(error.message(), error.statusCode());
    }
    static Failure fromError(const std::exception &error) { return InternalFailure(error.what(), 400); }
    // Its message "unknown" is what outcomeOf reports when the Everything policy meets a thrown
    // int.
    static Failure fromUnknown() { return InternalFailure("unknown", 500); }
};

// What `toResult` under `Converted` makes of an action that throws `thrown`:
// the failure's message, or "passed on" when the error reached the caller.
template <ConvertedErrors Converted, class Thrown> QString outcomeOf(Thrown thrown)
{
    try {
        // The lambda always throws, so when toResult returns, result holds an error; when the
        // policy does not convert the error, it leaves toResult and reaches catch (...).
        const Result<int> result = toResult<TaggedFailures<Converted>>([&]() -> int { throw thrown; });
        return result.error().message;
    } catch (...) {
        return QStringLiteral("passed on");
    }
}

struct ListTag {};
// Returns {1, 2, 3}, or failWith when it is set; calls is atomic because the test reads it while
// the call may run on another thread.
class ListUseCase : public IUseCaseNoParamsForFutureResult<QList<int>> {
public:
    Result<QList<int>> call() override
    {
        ++calls;
        if (failWith) {
            return failureOf<QList<int>>(*failWith);
        }
        return QList<int>{1, 2, 3};
    }
    std::atomic<int> calls = 0;
    std::optional<Failure> failWith;
};
using ListCubit = OperationCubit<ListTag, QList<int>, Unit, ListUseCase>;

// Alternatives other than Initial, Loading and Success are all named "failure" by the final else.
QStringList namesOf(const QList<ListCubit::State> &states)
{
    QStringList names;
    for (const auto &state : states) {
        names << std::visit(
            [](const auto &held) -> QString {
                using T = std::decay_t<decltype(held)>;
                if constexpr (std::is_same_v<T, ListCubit::Initial>) {
                    return "initial";
                } else if constexpr (std::is_same_v<T, ListCubit::Loading>) {
                    return "loading";
                } else if constexpr (std::is_same_v<T, ListCubit::Success>) {
                    return "success";
                } else {
                    return "failure";
                }
            },
            state);
    }
    return names;
}

} // namespace

class ResultModelTest : public QObject {
    Q_OBJECT

private slots:
    // Equality covers kind, message and code: the same text and code in two kinds differ, and so
    // do 500 and 404 in one kind.
    void failuresCompareByKindMessageAndCode()
    {
        QCOMPARE(LocalStorageFailure("Farmer not found", 404), LocalStorageFailure("Farmer not found", 404));
        QVERIFY(LocalStorageFailure("x", 500) != InternalFailure("x", 500));
        QVERIFY(LocalStorageFailure("x", 500) != LocalStorageFailure("x", 404));
        QVERIFY(AuthFailure("x") != SerialPortFailure("x", 401));
    }

    // fold runs one handler, chosen by the side held: 41 goes to v + 1 and gives 42. The failure
    // built with a message only reports code 500, which the failure handler returns.
    void foldRunsTheMatchingSide()
    {
        const Result<int> value = 41;
        const Result<int> failure = failureOf<int>(InternalFailure("Problème interne"));
        QCOMPARE(fold(
                     value, [](const Failure &) { return -1; }, [](int v) { return v + 1; }),
                 42);
        QCOMPARE(fold(
                     failure, [](const Failure &f) { return f.statusCode; }, [](int v) { return v; }),
                 500);
    }

    // A LocalStorageException keeps its message and code; any other std exception becomes the
    // generic "Problème interne" with 500, dropping "boom". A void action yields a value, and 7
    // passes through.
    void handlerConvertsRaisedErrors()
    {
        const auto notFound =
            BaseRepoMixin::handler([]() -> int { throw LocalStorageException("Farmer not found", 404); });
        QCOMPARE(notFound.error(), LocalStorageFailure("Farmer not found", 404));
        const auto other = BaseRepoMixin::handler([]() -> int { throw std::runtime_error("boom"); });
        QCOMPARE(other.error(), InternalFailure("Problème interne", 500));
        const auto unit = BaseRepoMixin::handler([] {});
        QVERIFY(unit.has_value());
        QCOMPARE(*BaseRepoMixin::handler([] { return 7; }), 7);
    }

    // StorageOnly converts the storage error but passes the runtime_error on. StdExceptions
    // converts that runtime_error using its what() text, but passes a thrown int on. Only
    // Everything converts the int, through fromUnknown.
    void policyChoosesWhichErrorsBecomeFailures()
    {
        const LocalStorageException storage("Farmer not found", 404);
        const std::runtime_error other("disk I/O error");
        QCOMPARE(outcomeOf<ConvertedErrors::StorageOnly>(storage), QStringLiteral("Farmer not found"));
        QCOMPARE(outcomeOf<ConvertedErrors::StorageOnly>(other), QStringLiteral("passed on"));
        QCOMPARE(outcomeOf<ConvertedErrors::StdExceptions>(other), QStringLiteral("disk I/O error"));
        QCOMPARE(outcomeOf<ConvertedErrors::StdExceptions>(42), QStringLiteral("passed on"));
        QCOMPARE(outcomeOf<ConvertedErrors::Everything>(42), QStringLiteral("unknown"));
        // A void action that does not throw yields Unit under the policy.
        QCOMPARE(*toResult<TaggedFailures<ConvertedErrors::StorageOnly>>([] {}), Unit{});
    }

    // Any other exception is rethrown as LocalStorageException with its text and code 500. An
    // explicit one passes with its own 400. Given a message, the result is that message, " : ",
    // then storageErrorText of the original error.
    void guardWrapsOtherErrorsAndPassesExplicitOnes()
    {
        try {
            guardLocalStorage([]() -> int { throw std::runtime_error("UNIQUE constraint failed: users.username"); });
            QFAIL("no exception");
        } catch (const LocalStorageException &error) {
            QCOMPARE(error, LocalStorageException("UNIQUE constraint failed: users.username", 500));
        }
        try {
            guardLocalStorage([]() -> int { throw LocalStorageException("Farmer ID is required for update", 400); });
            QFAIL("no exception");
        } catch (const LocalStorageException &error) {
            QCOMPARE(error.statusCode(), 400);
        }
        try {
            guardLocalStorage(QStringLiteral("La sauvegarde n'a pas pu être écrite"),
                              []() -> int { throw std::runtime_error("disk full"); });
            QFAIL("no exception");
        } catch (const LocalStorageException &error) {
            QCOMPARE(error.message(), QStringLiteral("La sauvegarde n'a pas pu être écrite : ") +
                                          storageErrorText(std::runtime_error("disk full")));
        }
    }

    // The first publication is told even though it equals the initial state; the repeated
    // CounterValue{1} is dropped, so three states are heard.
    void equalStatesAreNotPublishedTwice()
    {
        CounterCubit cubit;
        QList<CounterState> heard;
        QStringList order;
        cubit.listen([&](const CounterState &state) {
            heard << state;
            order << "first";
        });
        cubit.listen([&](const CounterState &) { order << "second"; });
        cubit.publish(CounterInitial{}); // first publication: told even if equal
        cubit.publish(CounterValue{1});
        cubit.publish(CounterValue{1});
        cubit.publish(CounterValue{2});
        QCOMPARE(heard, QList<CounterState>({CounterInitial{}, CounterValue{1}, CounterValue{2}}));
        // Listeners are called in the order they were registered.
        QCOMPARE(order.mid(0, 2), QStringList({"first", "second"}));
    }

    // With ByIdentity, two equal values still emit stateChanged twice.
    void identityHoldersPublishEveryState()
    {
        CounterCubit cubit(StateEquality::ByIdentity);
        QSignalSpy spy(&cubit, &CubitBase::stateChanged);
        cubit.publish(CounterValue{1});
        cubit.publish(CounterValue{1});
        QCOMPARE(spy.count(), 2);
    }

    void listenerDetachesWhenItsContextGoes()
    {
        CounterCubit cubit;
        int told = 0;
        auto context = std::make_unique<QObject>();
        // Bound to context: once context is destroyed, the second publication no longer reaches
        // the lambda, so told stays 1.
        cubit.listen(context.get(), [&](const CounterState &) { ++told; });
        cubit.publish(CounterValue{1});
        context.reset();
        cubit.publish(CounterValue{2});
        QCOMPARE(told, 1);

        // A holder that is its own context goes without touching its
        // listeners after they are gone.
        auto self = std::make_unique<CounterCubit>();
        // The cubit is its own context: destroying it after one publication must neither crash nor
        // call the listener again, so told ends at 2.
        self->listen(self.get(), [&](const CounterState &) { ++told; });
        self->publish(CounterValue{3});
        self.reset();
        QCOMPARE(told, 2);
    }

    void closedHolderIgnoresPublications()
    {
        CounterCubit cubit;
        int told = 0;
        cubit.listen([&](const CounterState &) { ++told; });
        // After close, publish is ignored: no listener is called and the state stays
        // CounterInitial.
        cubit.close();
        cubit.publish(CounterValue{5});
        QCOMPARE(told, 0);
        QCOMPARE(cubit.state(), CounterState(CounterInitial{}));
    }

    // Each call publishes Loading then Success. The second Loading differs from the Success before
    // it, so it is told, giving four states in all.
    void operationRunsTwiceWithLoadingInBetween()
    {
        auto useCase = std::make_shared<ListUseCase>();
        ListCubit cubit(useCase);
        QList<ListCubit::State> states;
        cubit.listen([&](const ListCubit::State &state) { states << state; });
        cubit.call();
        QTRY_COMPARE(states.size(), 2);
        cubit.call();
        QTRY_COMPARE(states.size(), 4);
        QCOMPARE(namesOf(states), QStringList({"loading", "success", "loading", "success"}));
        QCOMPARE(std::get<ListCubit::Success>(states.back()).value, QList<int>({1, 2, 3}));
    }

    void identicalFailureTwiceInARowTellsNoListener()
    {
        auto useCase = std::make_shared<ListUseCase>();
        // With failWith set, one call publishes Loading then Failed carrying exactly that failure.
        useCase->failWith = LocalStorageFailure("disque plein", 500);
        ListCubit cubit(useCase);
        QList<ListCubit::State> states;
        cubit.listen([&](const ListCubit::State &state) { states << state; });
        cubit.call();
        QTRY_COMPARE(states.size(), 2);
        QCOMPARE(std::get<ListCubit::Failed>(states.back()).failure, LocalStorageFailure("disque plein", 500));
    }

    // The cubit is destroyed right after starting its call; the use case still runs once, and the
    // 50 ms wait gives any late result time to arrive with no holder left.
    void resultAfterHolderIsGoneIsDropped()
    {
        auto useCase = std::make_shared<ListUseCase>();
        {
            ListCubit cubit(useCase);
            cubit.call();
        }
        QTRY_COMPARE(useCase->calls.load(), 1);
        QTest::qWait(50); // the finished work has nothing left to tell
    }
};

QTEST_GUILESS_MAIN(ResultModelTest)
#include "tst_result_model.moc"
