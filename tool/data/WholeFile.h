#pragma once
// Saving a whole file in one step: the bytes go to a temporary file beside
// the target, which takes the target's place only when every byte is
// written, so that a failed save leaves the previous file whole.
#include <QByteArray>

#include <memory>
#include <string>
#include <string_view>

class QSaveFile;

namespace tillora {

// A whole file written a part at a time, so that no caller needs to hold
// all of its bytes. Every error raises tillora::Error ("Cannot create file
// "PATH". REASON"); a writer dropped before Commit leaves the target as it
// was.
class WholeFileWriter {
public:
    explicit WholeFileWriter(const std::string& path);
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    void Write(std::string_view bytes);
    // Puts the file in the target's place.
    void Commit();

private:
    [[noreturn]] void Fail() const;

    std::string path_;
    std::unique_ptr<QSaveFile> file_;
};

// Raises tillora::Error ("Cannot create file "PATH". REASON") when the file
// cannot be created, written in full or put in place.
void SaveWholeFile(const std::string& path, std::string_view bytes);

inline void SaveWholeFile(const std::string& path, const QByteArray& bytes) {
    SaveWholeFile(path,
                  std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace tillora
