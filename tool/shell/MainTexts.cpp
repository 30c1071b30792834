/*
 * Builds the main window's texts from the version text, the model name and the settings.
 */
#include "tool/shell/MainTexts.h"

#include "tool/shell/FileVersion.h"
#include "tool/shell/Settings.h"

#include <fmt/printf.h>

namespace tillora {

std::string AppTitle(std::string_view versionText) {
    const std::size_t lastDot = versionText.rfind('.');
    if (lastDot != std::string_view::npos)
        versionText = versionText.substr(0, lastDot);
    return fmt::sprintf("%s (%s) %s", "Tillora", "Zerer eza Zidedurudez", std::string(versionText));
}

std::string AppTitle() {
    return AppTitle(GetFileVersionText());
}

std::string WindowCaption(std::string_view appTitle, std::string_view modelName) {
    return fmt::format("{}  -  {}", appTitle, modelName);
}

std::string StatusLine(const Settings& settings) {
    return fmt::sprintf("ECR Log. No: %d    ECR Server IP: %s    ECR Server Port: %d",
                        settings.EcrLogNo, settings.ServerIP, settings.ServerPort);
}

std::string EmptyTableQuestion(std::string_view pageTitle) {
    return fmt::sprintf("Empty %s table ?", std::string(pageTitle));
}

} // namespace tillora
