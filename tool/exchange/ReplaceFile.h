#pragma once
// A file written by a library that wants a path of its own (libxlsxwriter,
// QuaZip): it writes a temporary file beside the target, and Commit puts
// that in the target's place in one step, so that a failed write leaves the
// previous file whole. Without Commit the temporary file goes.
#include <string>

namespace tillora {

class ReplaceFile {
public:
    explicit ReplaceFile(std::string path);
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    const std::string& TemporaryPath() const { return temporary_; }
    // Raises tillora::Error ("Cannot create file ...") when the rename fails.
    void Commit();

private:
    std::string path_;
    std::string temporary_;
    bool committed_ = false;
};

} // namespace tillora
