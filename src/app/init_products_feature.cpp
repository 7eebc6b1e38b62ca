/*
 * Wires the product catalogue chain into `sl`: a local data source over AppDatabase and Clock
 * feeds one repository, four use cases (list, create, update, delete) wrap that repository, and a
 * state holder wraps each use case. The data source, the repository and the use cases are lazy
 * singletons built at first resolution and then shared; the holders are factories.
 */
#include "app/init_dependencies.h"

#include "core/database/app_database.h"
#include "core/dependencies/service_locator.h"
#include "features/products/data/datasources/product_local_data_source.h"
#include "features/products/data/repositories/product_repository.h"
#include "features/products/presentation/state/product_cubits.h"

namespace tarvola {

void _initProductsFeature()
{
    sl.registerLazySingleton<IProductLocalDataSource>(
        [] { return std::make_shared<ProductLocalDataSource>(sl.get<AppDatabase>(), sl.get<Clock>()); });
    sl.registerLazySingleton<IProductRepository>(
        [] { return std::make_shared<ProductRepository>(sl.get<IProductLocalDataSource>()); });

    sl.registerLazySingleton<GetProductsUseCase>(
        [] { return std::make_shared<GetProductsUseCase>(sl.get<IProductRepository>()); });
    sl.registerLazySingleton<CreateProductUseCase>(
        [] { return std::make_shared<CreateProductUseCase>(sl.get<IProductRepository>()); });
    sl.registerLazySingleton<UpdateProductUseCase>(
        [] { return std::make_shared<UpdateProductUseCase>(sl.get<IProductRepository>()); });
    sl.registerLazySingleton<DeleteProductUseCase>(
        [] { return std::make_shared<DeleteProductUseCase>(sl.get<IProductRepository>()); });

    // Each holder is new at every resolution, so two resolutions never share a holder, though they
    // share the use case and repository behind it.
    sl.registerFactory<GetProductsCubit>(
        [] { return std::make_shared<GetProductsCubit>(sl.get<GetProductsUseCase>()); });
    sl.registerFactory<CreateProductCubit>(
        [] { return std::make_shared<CreateProductCubit>(sl.get<CreateProductUseCase>()); });
    sl.registerFactory<UpdateProductCubit>(
        [] { return std::make_shared<UpdateProductCubit>(sl.get<UpdateProductUseCase>()); });
    sl.registerFactory<DeleteProductCubit>(
        [] { return std::make_shared<DeleteProductCubit>(sl.get<DeleteProductUseCase>()); });
}

} // namespace tarvola
