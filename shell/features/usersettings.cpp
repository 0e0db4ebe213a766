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

// The whole set of values is written, including changes made through the setters since start-up.
bool UserSettings::save() { return settings::save(m_registry, m_values); }

void UserSettings::stop(std::vector<std::string>& failures) {
    // A failed save is not retried; it only adds its line to the exit report.
    if (!save()) failures.push_back(exitFailureLine("설정", settings::kRegistryWriteFailed));
}

void UserSettings::setChatLook(const std::string& chatId, int defChatFace, int userChatFace,
                               const std::string& chatFaceFile) {
    // The chat ID passes through cutChatId before it is stored; the face values and file are kept
    // as given.
    m_values.chatId = settings::cutChatId(chatId);
    m_values.defChatFace = defChatFace;
    m_values.userChatFace = userChatFace;
    m_values.chatFaceFile = chatFaceFile;
}

} // namespace dm::app
