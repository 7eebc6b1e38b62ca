/*
 * Builds the accounts tab, taking the four user-operation state holders and the session's
 * AuthCubit from the service locator and parenting the tab to the given widget.
 */
#include "features/authentication/presentation/screens/auth_screens.h"

#include "core/dependencies/service_locator.h"
#include "features/authentication/presentation/state/auth_cubit.h"
#include "features/authentication/presentation/widgets/operators_tab.h"

namespace tarvola {

OperatorsTab *createOperatorsTab(QWidget *parent)
{
    return new OperatorsTab(sl.get<GetUsersCubit>(), sl.get<CreateUserCubit>(), sl.get<UpdateUserCubit>(),
                            sl.get<DeleteUserCubit>(), sl.get<AuthCubit>(), parent);
}

} // namespace tarvola
