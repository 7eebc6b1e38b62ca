#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace tarvola {

// The process-wide registry of the main window, keyed by the registered type
// (the interface type for repositories and data sources).
//
// Two lifetimes:
//  - lazy singleton: built at the first resolution, then shared until the
//    registry is reset (at process end);
//  - factory: built at every resolution; the caller owns the new instance.
// Builders run at resolution time on the caller's (UI) thread and may resolve
// their own dependencies. Registration never builds anything. Resolving an
// unregistered type is a programming error and throws std::logic_error.
//
// Used only at the composition root (registrations and screen construction).
class ServiceLocator {
public:
    enum class Lifetime { LazySingleton, Factory };

    template <class T> void registerLazySingleton(std::function<std::shared_ptr<T>()> builder)
    {
        add<T>(Lifetime::LazySingleton, std::move(builder));
    }

    template <class T> void registerFactory(std::function<std::shared_ptr<T>()> builder)
    {
        add<T>(Lifetime::Factory, std::move(builder));
    }

    template <class T> std::shared_ptr<T> get()
    {
        std::unique_lock lock(m_mutex);
        auto found = m_entries.find(std::type_index(typeid(T)));
        if (found == m_entries.end()) {
            throw std::logic_error(std::string("Type non enregistré: ") + typeid(T).name());
        }
        Entry &entry = found->second;
        if (entry.lifetime == Lifetime::LazySingleton && entry.instance) {
            return std::static_pointer_cast<T>(entry.instance);
        }
        auto builder = entry.builder;
        const Lifetime lifetime = entry.lifetime;
        lock.unlock(); // the builder resolves its own dependencies
        std::shared_ptr<void> built = builder();
        if (lifetime == Lifetime::Factory) {
            return std::static_pointer_cast<T>(built);
        }
        lock.lock();
        Entry &again = m_entries.at(std::type_index(typeid(T)));
        if (!again.instance) {
            again.instance = std::move(built);
        }
        return std::static_pointer_cast<T>(again.instance);
    }

    template <class T> bool isRegistered() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries.count(std::type_index(typeid(T))) > 0;
    }

    template <class T> bool isBuilt() const
    {
        std::lock_guard lock(m_mutex);
        auto found = m_entries.find(std::type_index(typeid(T)));
        return found != m_entries.end() && found->second.instance != nullptr;
    }

    template <class T> Lifetime lifetimeOf() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries.at(std::type_index(typeid(T))).lifetime;
    }

    // Registration order, as mangled type names (for diagnostics and tests).
    std::vector<std::type_index> registrationOrder() const
    {
        std::lock_guard lock(m_mutex);
        return m_order;
    }

    // Drops every entry and singleton, newest registration first, so objects
    // are released before the ones they were built from.
    void reset()
    {
        std::vector<std::shared_ptr<void>> instances;
        {
            std::lock_guard lock(m_mutex);
            for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
                auto found = m_entries.find(*it);
                if (found != m_entries.end() && found->second.instance) {
                    instances.push_back(std::move(found->second.instance));
                }
            }
            m_entries.clear();
            m_order.clear();
        }
        for (auto &instance : instances) {
            instance.reset();
        }
    }

private:
    struct Entry {
        Lifetime lifetime;
        std::function<std::shared_ptr<void>()> builder;
        std::shared_ptr<void> instance;
    };

    template <class T> void add(Lifetime lifetime, std::function<std::shared_ptr<T>()> builder)
    {
        std::lock_guard lock(m_mutex);
        const std::type_index key(typeid(T));
        if (m_entries.count(key) == 0) {
            m_order.push_back(key);
        }
        m_entries[key] =
            Entry{lifetime, [builder = std::move(builder)]() -> std::shared_ptr<void> { return builder(); }, nullptr};
    }

    mutable std::mutex m_mutex;
    std::unordered_map<std::type_index, Entry> m_entries;
    std::vector<std::type_index> m_order;
};

// The main window's registry.
extern ServiceLocator sl;

} // namespace tarvola
