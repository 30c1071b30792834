#pragma once
// Texts the main window shows: its title, caption and status line, and the
// question before a page is emptied.
#include <string>
#include <string_view>

namespace tillora {

struct Settings;

// "Tillora (Zerer eza Zidedurudez) " and the version text without its last
// part: "v1.2.3.4" gives "... v1.2.3".
std::string AppTitle(std::string_view versionText);
// The title of this program.
std::string AppTitle();

// The window caption: the title, "  -  " and the model's name.
std::string WindowCaption(std::string_view appTitle, std::string_view modelName);

// "ECR Log. No: 1    ECR Server IP: 127.0.0.1    ECR Server Port: 4999"
std::string StatusLine(const Settings& settings);

// "Empty Items table ?" for the page title "Items".
std::string EmptyTableQuestion(std::string_view pageTitle);

} // namespace tillora
