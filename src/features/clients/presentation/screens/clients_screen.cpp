/*
 * Lays out the "Clients" screen as a single FarmersList with 16 px margins on every side. The four
 * farmers state holders are moved straight into that list, so this screen keeps no reference of
 * its own to them.
 */
#include "features/clients/presentation/screens/clients_screen.h"

#include "features/farmers/presentation/screens/farmers_list.h"

#include <QVBoxLayout>

namespace tarvola {

ClientsScreen::ClientsScreen(std::shared_ptr<GetFarmersCubit> getFarmers,
                             std::shared_ptr<CreateFarmerCubit> createFarmer,
                             std::shared_ptr<UpdateFarmerCubit> updateFarmer,
                             std::shared_ptr<DeleteFarmerCubit> deleteFarmer, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("clientsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    // The shared pointers are moved, not copied; after this call the constructor's parameters are
    // empty.
    m_farmersList = new FarmersList(std::move(getFarmers), std::move(createFarmer), std::move(updateFarmer),
                                    std::move(deleteFarmer), this);
    m_farmersList->setObjectName(QStringLiteral("farmersList"));
    layout->addWidget(m_farmersList);
}

} // namespace tarvola
