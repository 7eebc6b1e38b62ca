/*
 * Chains two off-thread reads, the stored settings and then, in screen mode only, the company
 * name. Each result comes back on this object's thread through runThenDeliver. Every path through
 * _onSettings ends with one finished().
 */
#include "features/weight/presentation/state/scale_listening_starter.h"

#include "core/utils/async.h"

namespace tarvola {

ScaleListeningStarter::ScaleListeningStarter(std::shared_ptr<GetSerialPortSettingsUseCase> getSettings,
                                             CompanyNameReader companyName, std::shared_ptr<WeightCubit> weightCubit,
                                             std::shared_ptr<IClientDisplay> clientDisplay, QObject *parent)
    : QObject(parent), m_getSettings(std::move(getSettings)), m_companyName(std::move(companyName)),
      m_weightCubit(std::move(weightCubit)), m_clientDisplay(std::move(clientDisplay))
{
}

void ScaleListeningStarter::startScaleListening()
{
    // The shared pointer is copied into the worker lambda, so the worker does not reach through
    // this.
    auto useCase = m_getSettings;
    runThenDeliver(
        this, [useCase] { return useCase->call(); },
        [this](const Result<std::optional<SerialPortSettingsEntity>> &result) { _onSettings(result); });
}

void ScaleListeningStarter::_onSettings(const Result<std::optional<SerialPortSettingsEntity>> &result)
{
    // A failed read, no stored settings, or acquisition switched off: the cubit is not started.
    if (!result.has_value() || !result->has_value() || !(*result)->isActive) {
        emit finished();
        return;
    }
    const SerialPortSettingsEntity settings = **result;
    m_weightCubit->startListening(settings);
    if (!settings.isScreenMode()) {
        emit finished();
        return;
    }
    auto reader = m_companyName;
    runThenDeliver(
        this,
        [reader]() -> std::optional<QString> {
            // An empty reader or one that throws both give no name, and the window still opens;
            // the result of openWindow is ignored, and finished() is emitted either way.
            if (!reader) {
                return std::nullopt;
            }
            try {
                return reader();
            } catch (const std::exception &) {
                return std::nullopt;
            }
        },
        [this](const std::optional<QString> &companyName) {
            m_clientDisplay->openWindow(companyName);
            emit finished();
        });
}

} // namespace tarvola
