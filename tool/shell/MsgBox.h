#pragma once
// Message boxes as data: the GUI shows a request with QMessageBox, tests and
// tillora-cli answer it. Kinds, flags and results keep their numeric values
// because callers pass them around as numbers.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tillora {

enum MsgKind : int {
    mkWarning = 0,
    mkError = 1,
    mkInformation = 2,
    mkQuestion = 3,
};

enum class MsgIcon { None, Warning, Error, Information, Question };

inline constexpr std::uint32_t kMbOk = 0;
inline constexpr std::uint32_t kMbYesNo = 4;
// Save, Discard and Cancel, answered kIdYes, kIdNo and kIdCancel: the
// question before unsaved work would be dropped.
inline constexpr std::uint32_t kMbSaveDiscardCancel = 8;
inline constexpr std::uint32_t kMbTaskModal = 0x2000;
// The second button (No) is the default: a question whose Yes cannot be undone.
inline constexpr std::uint32_t kMbDefButton2 = 0x100;

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// The icon of a kind and its flag (0x30, 0x10, 0x40, 0x20; none and 0 for a
// kind outside 0..3).
MsgIcon MsgBoxIcon(int kind);
std::uint32_t MsgBoxIconFlag(int kind);

struct MsgBoxRequest {
    std::string Text;
    int Kind = mkWarning;
    std::uint32_t Buttons = kMbOk;
    std::string Caption; // empty: the application title
    std::uint32_t ExtraFlags = 0;
};

// All flags of the box: buttons, extra flags, task-modal and the icon flag.
std::uint32_t MsgBoxFlags(const MsgBoxRequest& request);

// The caption the box shows.
std::string MsgBoxCaption(const MsgBoxRequest& request, std::string_view appTitle);

// Shows (or answers) a request and returns the code of the pressed button.
using MsgBoxFunction = std::function<int(const MsgBoxRequest&)>;

} // namespace tillora
