#pragma once
// Saving a whole file in one step: the bytes go to a temporary file beside
// the target, which takes the target's place only when every byte is
// written, so that a failed save leaves the previous file whole.
#include <QByteArray>

#include <string>
#include <string_view>

namespace tillora {

// Raises tillora::Error ("Cannot create file "PATH". REASON") when the file
// cannot be created, written in full or put in place.
void SaveWholeFile(const std::string& path, std::string_view bytes);

inline void SaveWholeFile(const std::string& path, const QByteArray& bytes) {
    SaveWholeFile(path,
                  std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace tillora
