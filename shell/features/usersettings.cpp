// SPDX-License-Identifier: MIT
#include "shell/features/usersettings.h"

#include "platform/registry.h"

namespace dm::app {

UserSettings::UserSettings(reg::Store& registry, settings::Settings values)
    : m_registry(registry), m_values(std::move(values)) {}

void UserSettings::setIdentity(const std::string& owner, const std::string& id) {
    m_values.owner = owner;
    m_values.id = id;
}

bool UserSettings::save() { return settings::save(m_registry, m_values); }

void UserSettings::stop(std::vector<std::string>& failures) {
    if (!save()) failures.push_back(exitFailureLine("설정", settings::kRegistryWriteFailed));
}

} // namespace dm::app
