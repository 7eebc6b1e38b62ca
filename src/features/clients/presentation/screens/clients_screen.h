#pragma once

#include "features/farmers/presentation/state/farmer_cubits.h"

#include <QWidget>

#include <memory>

namespace tarvola {

class FarmersList;

// The content of the main menu's "Clients" entry: the farmers screen. Owns
// the four farmers state holders through FarmersList.
class ClientsScreen : public QWidget {
    Q_OBJECT
public:
    ClientsScreen(std::shared_ptr<GetFarmersCubit> getFarmers, std::shared_ptr<CreateFarmerCubit> createFarmer,
                  std::shared_ptr<UpdateFarmerCubit> updateFarmer, std::shared_ptr<DeleteFarmerCubit> deleteFarmer,
                  QWidget *parent = nullptr);

private:
    FarmersList *m_farmersList;
};

} // namespace tarvola
