#pragma once

#include "core/common/widgets/app_notice.h"
#include "core/common/widgets/catalogue_view.h"
#include "core/common/widgets/dialogs.h"
#include "core/errors/local_storage_exception.h"

#include <QVBoxLayout>
#include <QWidget>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace tarvola {

// The behaviour shared by the catalogue screens, written once and given each
// catalogue's names through `Traits`:
//
//   struct Traits {
//       using Entity = ...;  using GetCubit = ...;  using CreateCubit = ...;
//       using UpdateCubit = ...;  using DeleteCubit = ...;
//       static CatalogueTexts texts();
//       static QList<CatalogueCell> cells(const Entity &);
//       static QString name(const Entity &);
//       static std::optional<qint64> id(const Entity &);
//       // Opens the form dialog (non-blocking); `save` receives the record.
//       static void openDialog(QWidget *parent, const std::optional<Entity> &,
//                              std::function<void(const Entity &)> save);
//       // Optional, for rows that weighings name: a delete the storage
//       // refuses with kStatusInUse offers to archive the row instead (or to
//       // bring an archived one back), through the update holder.
//       static bool isArchived(const Entity &);
//       static Entity withArchived(Entity, bool archived);
//   };
//
// The screen owns its four state holders (one list, one per write), loads the
// list at once, shows each write's outcome as a four-second notice and loads
// the list again after every successful write. It closes the holders when it
// goes away, so late results are dropped.
template <class Traits> class CatalogueScreen : public QWidget {
public:
    using Entity = typename Traits::Entity;
    using GetCubit = typename Traits::GetCubit;
    using CreateCubit = typename Traits::CreateCubit;
    using UpdateCubit = typename Traits::UpdateCubit;
    using DeleteCubit = typename Traits::DeleteCubit;

    CatalogueScreen(std::shared_ptr<GetCubit> getCubit, std::shared_ptr<CreateCubit> createCubit,
                    std::shared_ptr<UpdateCubit> updateCubit, std::shared_ptr<DeleteCubit> deleteCubit,
                    QWidget *parent = nullptr)
        : QWidget(parent), m_get(std::move(getCubit)), m_create(std::move(createCubit)),
          m_update(std::move(updateCubit)), m_delete(std::move(deleteCubit)),
          m_view(new CatalogueView(Traits::texts(), this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);

        QObject::connect(m_view, &CatalogueView::createRequested, this, [this] { _openDialog(std::nullopt); });
        QObject::connect(m_view, &CatalogueView::retryRequested, this, [this] { m_get->call(); });
        QObject::connect(m_view, &CatalogueView::editRequested, this, [this](int row) {
            if (row >= 0 && row < m_entities.size()) {
                _openDialog(m_entities.at(row));
            }
        });
        QObject::connect(m_view, &CatalogueView::deleteRequested, this, [this](int row) { _confirmDelete(row); });

        m_get->listen(this, [this](const typename GetCubit::State &state) { _showList(state); });
        _watchWrite(*m_create, m_view->texts().createdNotice);
        _watchWrite(*m_update, m_view->texts().updatedNotice);
        _watchWrite(*m_delete, m_view->texts().deletedNotice);
        if constexpr (kArchives) {
            m_delete->listen(this, [this](const typename DeleteCubit::State &state) {
                if (const auto *failed = std::get_if<typename DeleteCubit::Failed>(&state);
                    failed && failed->failure.statusCode == kStatusInUse) {
                    // Asked once the publication is over.
                    QMetaObject::invokeMethod(
                        this, [this, refusal = failed->failure.message] { _offerArchive(refusal); },
                        Qt::QueuedConnection);
                }
            });
        }
        m_get->call();
    }

    ~CatalogueScreen() override
    {
        m_get->close();
        m_create->close();
        m_update->close();
        m_delete->close();
    }

    CatalogueView *view() const { return m_view; }
    // The list as last loaded, in table order.
    const QList<Entity> &entities() const { return m_entities; }

private:
    static constexpr bool kArchives = requires(const Entity &entity)
    {
        {
            Traits::isArchived(entity)
            } -> std::convertible_to<bool>;
        Traits::withArchived(entity, true);
    };

    void _showList(const typename GetCubit::State &state)
    {
        if (std::holds_alternative<typename GetCubit::Loading>(state)) {
            m_view->showLoading();
        } else if (const auto *failed = std::get_if<typename GetCubit::Failed>(&state)) {
            m_view->showError(failed->failure.message);
        } else if (const auto *success = std::get_if<typename GetCubit::Success>(&state)) {
            m_entities = success->value;
            QList<QList<CatalogueCell>> rows;
            rows.reserve(m_entities.size());
            for (const auto &entity : m_entities) {
                rows << Traits::cells(entity);
            }
            m_view->showRows(rows);
        } else {
            m_view->showNothing();
        }
    }

    template <class WriteCubit> void _watchWrite(WriteCubit &cubit, const QString &successText)
    {
        cubit.listen(this, [this, successText](const typename WriteCubit::State &state) {
            if (std::holds_alternative<typename WriteCubit::Success>(state)) {
                const QString text = std::exchange(m_nextUpdateNotice, {}).value_or(successText);
                AppNotice::show(this, text, AppNotice::Kind::Success, AppNotice::kDefaultDurationMs);
                m_get->call();
            } else if (const auto *failed = std::get_if<typename WriteCubit::Failed>(&state)) {
                m_nextUpdateNotice.reset();
                if (failed->failure.statusCode == kStatusInUse && kArchives) {
                    return; // answered by the archive offer
                }
                AppNotice::showFailure(this, failed->failure);
            }
        });
    }

    void _openDialog(const std::optional<Entity> &entity)
    {
        const bool isNew = !entity.has_value();
        Traits::openDialog(this, entity, [this, isNew](const Entity &record) {
            if (isNew) {
                m_create->call(record);
            } else {
                m_update->call(record);
            }
        });
    }

    void _confirmDelete(int row)
    {
        if (row < 0 || row >= m_entities.size()) {
            return;
        }
        const Entity entity = m_entities.at(row);
        const QString text =
            m_view->texts().confirmPrefix + QLatin1Char('"') + Traits::name(entity) + QStringLiteral("\" ?");
        if (!ConfirmationDialog::ask(this, QStringLiteral("Confirmer la suppression"), text,
                                     QStringLiteral("Supprimer"), QStringLiteral("Annuler"), true)) {
            return;
        }
        if (const auto id = Traits::id(entity)) {
            m_deleting = entity;
            m_delete->call(*id);
        }
    }

    // The delete was refused because weighings name the row: the refusal
    // (with their count) and the offer to archive it, or to bring it back
    // when it is archived already.
    void _offerArchive(const QString &refusal)
    {
        if constexpr (kArchives) {
            if (!m_deleting) {
                return;
            }
            const Entity entity = *std::exchange(m_deleting, std::nullopt);
            const bool archived = Traits::isArchived(entity);
            const QString text = archived ? refusal + QStringLiteral("\n\nIl est déjà archivé. Le réactiver pour "
                                                                     "les nouvelles pesées ?")
                                          : refusal;
            if (!ConfirmationDialog::ask(this, QStringLiteral("Suppression impossible"), text,
                                         archived ? QStringLiteral("Réactiver") : QStringLiteral("Archiver"),
                                         QStringLiteral("Annuler"), false)) {
                return;
            }
            m_nextUpdateNotice = archived ? m_view->texts().reactivatedNotice : m_view->texts().archivedNotice;
            m_update->call(Traits::withArchived(entity, !archived));
        }
    }

    std::shared_ptr<GetCubit> m_get;
    std::shared_ptr<CreateCubit> m_create;
    std::shared_ptr<UpdateCubit> m_update;
    std::shared_ptr<DeleteCubit> m_delete;
    CatalogueView *m_view;
    QList<Entity> m_entities;
    std::optional<Entity> m_deleting;
    // The notice of the update under way when it is not a plain edit.
    std::optional<QString> m_nextUpdateNotice;
};

} // namespace tarvola
