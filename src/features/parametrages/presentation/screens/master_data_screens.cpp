/*
 * Assembles the settings screen and the clients screen from state holders fetched from the service
 * locator sl. The four local tab factories call sl.get only when ParametragesScreen invokes them,
 * once per screen built. The serial-port and operators factories are passed through unchanged.
 * Backups and network get no factory, so those tabs come out empty.
 */
#include "features/parametrages/presentation/screens/master_data_screens.h"

#include "core/dependencies/service_locator.h"
#include "features/clients/presentation/screens/clients_screen.h"
#include "features/company_settings/presentation/widgets/company_settings_form.h"
#include "features/parametrages/presentation/widgets/config_pesee_form.h"
#include "features/products/presentation/widgets/product_infos_config.h"
#include "features/weighing_containers/presentation/widgets/weighing_containers_config.h"

namespace tarvola {

ParametragesScreen *createParametragesScreen(ParametragesScreen::TabFactory serialPortTab,
                                             ParametragesScreen::TabFactory operatorsTab, QWidget *parent)
{
    ParametragesScreen::Tabs tabs;
    // The lambdas capture nothing. Their parent is the scroll area the screen wraps each tab in,
    // and that scroll area takes ownership of the returned widget.
    tabs.companySettings = [](QWidget *tabParent) -> QWidget * {
        return new CompanySettingsForm(sl.get<GetCompanySettingsCubit>(), sl.get<UpdateCompanySettingsCubit>(),
                                       tabParent);
    };
    tabs.formFields = [](QWidget *tabParent) -> QWidget * {
        return new ConfigPeseeForm(sl.get<WeighingFormFieldsCubit>(), tabParent);
    };
    tabs.products = [](QWidget *tabParent) -> QWidget * {
        return new ProductInfosConfig(sl.get<GetProductsCubit>(), sl.get<CreateProductCubit>(),
                                      sl.get<UpdateProductCubit>(), sl.get<DeleteProductCubit>(), tabParent);
    };
    tabs.containers = [](QWidget *tabParent) -> QWidget * {
        return new WeighingContainersConfig(sl.get<GetWeighingContainersCubit>(),
                                            sl.get<CreateWeighingContainerCubit>(),
                                            sl.get<UpdateWeighingContainerCubit>(),
                                            sl.get<DeleteWeighingContainerCubit>(), tabParent);
    };
    // Moved, since the factories arrive by value and are not used again here.
    tabs.serialPort = std::move(serialPortTab);
    tabs.operators = std::move(operatorsTab);
    return new ParametragesScreen(tabs, parent);
}

ClientsScreen *createClientsScreen(QWidget *parent)
{
    return new ClientsScreen(sl.get<GetFarmersCubit>(), sl.get<CreateFarmerCubit>(), sl.get<UpdateFarmerCubit>(),
                             sl.get<DeleteFarmerCubit>(), parent);
}

} // namespace tarvola
