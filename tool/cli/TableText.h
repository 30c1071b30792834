#pragma once
// A page's table as aligned text for the terminal: the columns the page shows,
// under their titles, UTF-8, aligned by characters.
#include <string>

namespace tillora {

class TfrmBaseFrame;

std::string TableText(TfrmBaseFrame& page);

} // namespace tillora
