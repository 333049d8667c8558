// The names a script may use without defining them, read from the platform
// headers that define them for the program and the window system
// (window_styles.h, control_styles.h, menu_flags.h, keys.h, ...): every
// "constexpr <type> NAME = <value>;" line whose value is a number, an
// expression over earlier names, or a u"..." text. Other lines are passed
// over, so each header stays the one list of its constants.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace rc {

class Constants {
public:
    // Throws CompileError when the header cannot be read.
    void ReadHeader(const std::filesystem::path& header);

    std::optional<std::int64_t> Number(const std::string& name) const;
    std::optional<std::u16string> Text(const std::string& name) const;

private:
    std::map<std::string, std::int64_t> m_numbers;
    std::map<std::string, std::u16string> m_texts;
};

} // namespace rc
